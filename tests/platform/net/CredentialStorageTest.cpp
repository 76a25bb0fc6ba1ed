#include "platform/net/CredentialStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/SecretServiceKeyring.h"

namespace net {
namespace {

unsigned modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST(CredentialStorage, PermanentCredentialsArePrivateAndSurviveANewStorage) {
  std::string home = foundation::Paths::useFreshHomeForTesting();
  std::string path = home + "/Preferences/Credentials/credentials.plist";
  ProtectionSpace vault{"example.org", 443, "https", "vault", ""};
  ProtectionSpace proxy{"proxy.lan", 3128, "", "", "HTTP"};
  {
    CredentialStorage storage(path);
    ASSERT_TRUE(
        storage.setDefaultCredential(vault, {"ann", "s<e>cret", std::nullopt}, CredentialPersistence::permanent));
    ASSERT_TRUE(storage.setDefaultCredential(proxy, {"pat", "p", "CORP"}, CredentialPersistence::permanent));
    ASSERT_TRUE(storage.setDefaultCredential({"x", 80, "http", "", ""}, {"s", "t", std::nullopt},
                                             CredentialPersistence::forSession));
  }
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(foundation::Paths::deletingLastPathComponent(path)), 0700u);

  CredentialStorage reread(path);
  ASSERT_EQ(reread.defaultCredential(vault)->password, "s<e>cret");
  EXPECT_EQ(reread.defaultCredential(proxy)->accountDomain, "CORP");
  EXPECT_FALSE(reread.defaultCredential({"x", 80, "http", "", ""})) << "session credentials are not written";
  ASSERT_TRUE(reread.removeDefaultCredential(vault));
  EXPECT_FALSE(CredentialStorage(path).defaultCredential(vault));
}

TEST(CredentialStorage, ADamagedFileStartsEmptyAndSaysWhy) {
  std::string home = foundation::Paths::useFreshHomeForTesting();
  std::string path = home + "/credentials.plist";
  ASSERT_TRUE(foundation::FileManager::writeAtomically(path, std::string_view("<plist><array><dict>")));
  CredentialStorage storage(path);
  EXPECT_TRUE(storage.loadError());
  EXPECT_FALSE(storage.defaultCredential({"h", 1, "http", "", ""}));
  EXPECT_TRUE(foundation::FileManager::fileExists(path + ".damaged")) << "kept aside, not overwritten later";
}

// A keyring of our own: gnome-keyring-daemon on the private bus of this test run, with a fresh,
// unlocked login keyring under a scratch home.
class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ZR_TEST_SESSION_BUS"))
      GTEST_SKIP() << "runs inside dbus-run-session as the net_secret_service test";
    if (std::system("command -v gnome-keyring-daemon >/dev/null") != 0) {
      GTEST_SKIP() << "gnome-keyring-daemon is not installed (Debian package gnome-keyring)";
    }
    home = foundation::Paths::useFreshHomeForTesting();
    ASSERT_EQ(::mkdir((home + "/run").c_str(), 0700), 0);
    std::string start = "printf 'test' | HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_RUNTIME_DIR='" +
                        home + "/run' gnome-keyring-daemon --unlock --daemonize --components=secrets >/dev/null 2>&1";
    if (std::system(start.c_str()) != 0) GTEST_SKIP() << "gnome-keyring-daemon could not start here";
    if (!SecretServiceKeyring::connect()) GTEST_SKIP() << "the Secret Service started but does not answer";
    path = home + "/credentials.plist";
  }
  std::string fileText() {
    auto bytes = foundation::FileManager::readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "";
  }

  std::string home;
  std::string path;
};

TEST_F(SecretServiceTest, PasswordsGoToTheKeyringAndOnesSavedInTheFileBeforeAreStillFound) {
  ProtectionSpace old{"old.example", 80, "http", "attic", ""};
  ProtectionSpace vault{"example.org", 443, "https", "vault", ""};
  ProtectionSpace proxy{"example.org", 443, "", "vault", "HTTP"};
  ASSERT_TRUE(CredentialStorage(path).setDefaultCredential(old, {"olga", "0ld", std::nullopt},
                                                           CredentialPersistence::permanent));
  {
    CredentialStorage storage(path, SecretServiceKeyring::connect());
    ASSERT_EQ(storage.defaultCredential(old)->password, "0ld");
    ASSERT_TRUE(storage.setDefaultCredential(vault, {"ann", "s3cret", std::nullopt}, CredentialPersistence::permanent));
    ASSERT_TRUE(storage.setDefaultCredential(proxy, {"pat", "pr0xy", "CORP"}, CredentialPersistence::permanent));
    ASSERT_TRUE(storage.setDefaultCredential(old, {"olga", "n3w", std::nullopt}, CredentialPersistence::permanent));
  }
  EXPECT_EQ(fileText().find("0ld"), std::string::npos) << "a replaced password leaves the file";
  for (const char* secret : {"s3cret", "pr0xy", "n3w"}) EXPECT_EQ(fileText().find(secret), std::string::npos) << secret;

  CredentialStorage again(path, SecretServiceKeyring::connect());
  ASSERT_TRUE(again.defaultCredential(vault));
  EXPECT_EQ(again.defaultCredential(vault)->username, "ann");
  EXPECT_EQ(again.defaultCredential(vault)->password, "s3cret");
  EXPECT_EQ(again.defaultCredential(proxy)->accountDomain, "CORP") << "a proxy keeps its own item";
  EXPECT_EQ(again.defaultCredential(old)->password, "n3w");
  ASSERT_TRUE(again.removeDefaultCredential(vault));
  EXPECT_FALSE(CredentialStorage(path, SecretServiceKeyring::connect()).defaultCredential(vault));
}

TEST(HTTPAuthentication, BasicRefusedOnceIsNoLongerValid) {
  auto challenge = HTTPMessage::createEmptyResponse();
  challenge->setResponseStatus(HTTPVersion::HTTP1_1, 401, "Unauthorized");
  challenge->addHeaderField("WWW-Authenticate", "Basic realm=\"r\"");
  auto authentication = HTTPAuthentication::createFromResponse(*challenge);
  ASSERT_TRUE(authentication);
  auto request = HTTPMessage::createRequest("GET", "http://h/x", HTTPVersion::HTTP1_1);
  EXPECT_FALSE(authentication->applyCredentials(**request, {"a:b", "c", std::nullopt})) << "colon in a Basic name";
  ASSERT_TRUE(authentication->applyCredentials(**request, {"Aladdin", "open sesame", std::nullopt}));
  EXPECT_EQ((*request)->headerFieldValue("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  authentication->updateFromResponse(*challenge);
  long long reason = 0;
  EXPECT_FALSE(authentication->isValid(&reason));
  EXPECT_EQ(reason, kHTTPAuthenticationBadPassword);
}

}  // namespace
}  // namespace net
