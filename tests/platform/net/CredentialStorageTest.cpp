#include "platform/net/CredentialStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/net/HTTPMessage.h"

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
