#include "platform/net/CredentialStorage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "platform/foundation/FileLock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/SecretServiceKeyring.h"
#include "tests/support/SilentSecretService.h"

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

std::string passwordOf(const CredentialStorage& storage, const ProtectionSpace& space) {
  auto credential = storage.defaultCredential(space);
  return credential ? credential->password : "none";
}

struct Kept {
  foundation::Status status;
  std::thread::id thread;
};

// keepPermanently(), waiting for its outcome.
Kept keep(CredentialStorage& storage, const ProtectionSpace& space, const std::string& password) {
  std::promise<Kept> outcome;
  storage.keepPermanently(space, {"ann", password, std::nullopt}, kDefaultKeyringTimeOut,
                          [&](const foundation::Status& status) {
                            outcome.set_value({status, std::this_thread::get_id()});
                          });
  return outcome.get_future().get();
}

// Two storages on one file, as two processes on one home have: each change lands on the file as
// it is then, and one made while another holds the file's lock fails within the bound.
TEST(CredentialStorage, StoragesSharingTheFileKeepEachOthersChangesAndWaitForItsLock) {
  std::string path = foundation::Paths::useFreshHomeForTesting() + "/Preferences/Credentials/credentials.plist";
  ProtectionSpace vault{"example.org", 443, "https", "vault", ""};
  ProtectionSpace attic{"example.org", 443, "https", "attic", ""};
  ProtectionSpace proxy{"proxy.lan", 3128, "", "", "HTTP"};
  constexpr foundation::Duration kLockTimeOut{0.05};
  CredentialStorage first(path, nullptr, kLockTimeOut);
  CredentialStorage second(path, nullptr, kLockTimeOut);
  ASSERT_TRUE(first.setDefaultCredential(vault, {"ann", "v", std::nullopt}, CredentialPersistence::permanent));
  ASSERT_TRUE(second.setDefaultCredential(proxy, {"pat", "p", std::nullopt}, CredentialPersistence::permanent));
  EXPECT_EQ(passwordOf(second, vault), "v") << "the other's save is found after one's own";
  ASSERT_TRUE(second.removeDefaultCredential(vault));
  ASSERT_TRUE(first.setDefaultCredential(attic, {"ann", "a", std::nullopt}, CredentialPersistence::permanent));
  EXPECT_EQ(passwordOf(first, vault), "none") << "the other's removal is seen after one's own save";

  int held = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto whileHeld = second.setDefaultCredential(vault, {"ann", "late", std::nullopt}, CredentialPersistence::permanent);
  ::close(held);
  ASSERT_FALSE(whileHeld) << "written while another held the lock";
  EXPECT_EQ(whileHeld.error()->code(), ETIMEDOUT) << whileHeld.error()->description();

  CredentialStorage reread(path);
  EXPECT_EQ(passwordOf(reread, vault), "none") << "a removal does not come back";
  EXPECT_EQ(passwordOf(reread, proxy), "p");
  EXPECT_EQ(passwordOf(reread, attic), "a");
}

// A process holding the file's lock, and a lock file that cannot be opened (a folder in its place
// stands in for a read-only home): the saved passwords are still found; a save of the one saved
// changes nothing and says nothing, and a change fails, saying why once, without writing; neither
// holds up the caller's thread.
TEST(CredentialStorage, SavedPasswordsAreFoundWhileTheLockIsBusyOrCannotBeOpened) {
  std::string path = foundation::Paths::useFreshHomeForTesting() + "/credentials.plist";
  ProtectionSpace vault{"example.org", 443, "https", "vault", ""};
  ASSERT_TRUE(CredentialStorage(path).setDefaultCredential(vault, {"ann", "v", std::nullopt},
                                                           CredentialPersistence::permanent));
  auto before = foundation::FileManager::readFile(path);
  constexpr foundation::Duration kLockTimeOut{0.05};
  {
    auto held = foundation::FileLock::acquire(path + ".lock", kLockTimeOut);
    ASSERT_TRUE(held);
    EXPECT_EQ(passwordOf(CredentialStorage(path, nullptr, kLockTimeOut), vault), "v") << "while the lock is busy";
  }
  ASSERT_TRUE(foundation::FileManager::removeItem(path + ".lock"));
  ASSERT_TRUE(foundation::FileManager::createDirectory(path + ".lock"));
  CredentialStorage storage(path, nullptr, kLockTimeOut);
  EXPECT_EQ(passwordOf(storage, vault), "v") << "without a lock file";
  testing::internal::CaptureStderr();
  Kept same = keep(storage, vault, "v");
  Kept changed = keep(storage, vault, "new");
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(same.status) << same.status.error()->description();
  EXPECT_FALSE(changed.status);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("lock file"), std::string::npos) << said;
  EXPECT_EQ(*foundation::FileManager::readFile(path), *before);
  EXPECT_NE(same.thread, std::this_thread::get_id());
  EXPECT_NE(changed.thread, std::this_thread::get_id());
}

TEST(CredentialStorage, ADamagedOrUnreadableFileStartsEmptyAndIsSaidOnce) {
  std::string path = foundation::Paths::useFreshHomeForTesting() + "/credentials.plist";
  ASSERT_TRUE(foundation::FileManager::writeAtomically(path, std::string_view("<plist><array><dict>")));
  testing::internal::CaptureStderr();
  {
    // The lock's holder is changing the file: it sets the damaged file aside itself.
    auto held = foundation::FileLock::acquire(path + ".lock", kDefaultFileLockTimeOut);
    ASSERT_TRUE(held);
    CredentialStorage storage(path, nullptr, foundation::Duration(0.05));
    EXPECT_TRUE(storage.loadError());
    EXPECT_FALSE(foundation::FileManager::fileExists(path + ".damaged"));
  }
  EXPECT_FALSE(CredentialStorage(path).defaultCredential({"h", 1, "http", "", ""}));
  EXPECT_TRUE(foundation::FileManager::fileExists(path + ".damaged")) << "kept aside, not overwritten later";
  ASSERT_TRUE(foundation::FileManager::writeAtomically(path, std::string_view("<plist><dict>")));
  EXPECT_TRUE(CredentialStorage(path).loadError());
  EXPECT_TRUE(foundation::FileManager::fileExists(path + ".damaged")) << "the first damaged file is kept too";
  EXPECT_TRUE(foundation::FileManager::fileExists(path + ".damaged-2"));
  ASSERT_TRUE(foundation::FileManager::createDirectory(path));
  EXPECT_TRUE(CredentialStorage(path).loadError()) << "a folder cannot be read";
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << "one line a storage: " << said;
  EXPECT_NE(said.find("could not be read"), std::string::npos) << said;
}

// A writer replaces a damaged file while a storage starts: the storage reads the file again under
// the lock before it sets the file aside, so the writer's file is neither moved nor missed.
TEST(CredentialStorage, ADamagedFileReplacedWhileAStorageStartsIsNotSetAside) {
  std::string path = foundation::Paths::useFreshHomeForTesting() + "/credentials.plist";
  ProtectionSpace vault{"example.org", 443, "https", "vault", ""};
  ASSERT_TRUE(CredentialStorage(path + ".new")
                  .setDefaultCredential(vault, {"ann", "v", std::nullopt}, CredentialPersistence::permanent));
  ASSERT_TRUE(foundation::FileManager::writeAtomically(path, std::string_view("<plist><array><dict>")));
  auto locked = foundation::FileLock::acquire(path + ".lock", kDefaultFileLockTimeOut);
  ASSERT_TRUE(locked);
  std::optional<foundation::FileLock> writer(std::move(*locked));
  int reads = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(reads, path.c_str(), IN_CLOSE_NOWRITE), 0);
  std::string found;
  std::thread starting([&] { found = passwordOf(CredentialStorage(path, nullptr, foundation::Duration(10)), vault); });
  pollfd damagedFileRead{reads, POLLIN, 0};
  EXPECT_EQ(::poll(&damagedFileRead, 1, 10'000), 1) << "the storage read the file before locking it";
  EXPECT_TRUE(foundation::FileManager::moveItem(path + ".new", path));
  writer.reset();
  starting.join();
  ::close(reads);
  EXPECT_EQ(found, "v");
  EXPECT_FALSE(foundation::FileManager::fileExists(path + ".damaged"));
}

// A keyring of our own: gnome-keyring-daemon on the private bus of this test run, under a scratch
// home; `unlocked` gives it a fresh login keyring, unlocked, else it has no keyring at all.
bool startGnomeKeyring(const std::string& home, bool unlocked) {
  if (::mkdir((home + "/run").c_str(), 0700) != 0) return false;
  std::string start = std::string(unlocked ? "printf 'test' | " : "") + "HOME='" + home + "' XDG_DATA_HOME='" + home +
                      "/data' XDG_RUNTIME_DIR='" + home + "/run' gnome-keyring-daemon " + (unlocked ? "--unlock" : "") +
                      " --daemonize --components=secrets >/dev/null 2>&1" + (unlocked ? "" : " </dev/null");
  // It takes the bus name a moment after it returns; a call before that would start another
  // keyring through bus activation.
  start += " && gdbus wait --session --timeout 10 org.freedesktop.secrets";
  return std::system(start.c_str()) == 0;
}

class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { startKeyring(true); }
  void startKeyring(bool unlocked) {
    if (!std::getenv("ZR_TEST_SESSION_BUS"))
      GTEST_SKIP() << "runs inside dbus-run-session as the net_secret_service test";
    if (std::system("command -v gnome-keyring-daemon >/dev/null") != 0) {
      GTEST_SKIP() << "gnome-keyring-daemon is not installed (Debian package gnome-keyring)";
    }
    home = foundation::Paths::useFreshHomeForTesting();
    if (!startGnomeKeyring(home, unlocked))
      GTEST_SKIP() << "gnome-keyring-daemon could not start (or gdbus is missing)";
    if (!SecretServiceKeyring::connect()) GTEST_SKIP() << "the Secret Service started but is not on the bus";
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

// The file's lock is busy while the keyring takes the new password of a server whose old one the
// file holds: later look-ups find the keyring's, and the save says the old one stayed in the file.
TEST_F(SecretServiceTest, APasswordTheKeyringTookWinsOverTheOldOneTheBusyFileKept) {
  ProtectionSpace old{"old.example", 80, "http", "attic", ""};
  ASSERT_TRUE(CredentialStorage(path).setDefaultCredential(old, {"olga", "0ld", std::nullopt},
                                                           CredentialPersistence::permanent));
  {
    auto held = foundation::FileLock::acquire(path + ".lock", kDefaultFileLockTimeOut);
    ASSERT_TRUE(held);
    auto saved = CredentialStorage(path, SecretServiceKeyring::connect(), foundation::Duration(0.05))
                     .setDefaultCredential(old, {"olga", "n3w", std::nullopt}, CredentialPersistence::permanent);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error()->is(kCredentialStorageErrorDomain, kOldCredentialLeftInFile))
        << saved.error()->debugText();
  }
  EXPECT_NE(fileText().find("0ld"), std::string::npos);
  EXPECT_EQ(passwordOf(CredentialStorage(path, SecretServiceKeyring::connect()), old), "n3w");
}

// A run with the keyring keeps A, a run without a session bus keeps B in the file, a later run
// keeps C in the keyring: each look-up finds the one saved last. A file entry from before the time
// of saving was kept counts as older.
TEST_F(SecretServiceTest, ThePasswordSavedLastWinsWhicheverStoreHoldsIt) {
  ProtectionSpace vault{"example.org", 443, "https", "vault", ""};
  ASSERT_TRUE(CredentialStorage(path, SecretServiceKeyring::connect())
                  .setDefaultCredential(vault, {"ann", "A", std::nullopt}, CredentialPersistence::permanent));
  ASSERT_TRUE(CredentialStorage(path).setDefaultCredential(vault, {"ann", "B", std::nullopt},
                                                           CredentialPersistence::permanent));
  EXPECT_EQ(passwordOf(CredentialStorage(path, SecretServiceKeyring::connect()), vault), "B");
  ASSERT_TRUE(CredentialStorage(path, SecretServiceKeyring::connect())
                  .setDefaultCredential(vault, {"ann", "C", std::nullopt}, CredentialPersistence::permanent));
  EXPECT_EQ(fileText().find(">B<"), std::string::npos) << "the keyring keeps one now: " << fileText();
  EXPECT_EQ(passwordOf(CredentialStorage(path, SecretServiceKeyring::connect()), vault), "C");
  ASSERT_TRUE(foundation::FileManager::writeAtomically(
      path, std::string_view("<plist version=\"1.0\"><array><dict><key>Host</key><string>example.org</string>"
                             "<key>Port</key><integer>443</integer><key>Protocol</key><string>https</string>"
                             "<key>Realm</key><string>vault</string><key>ProxyType</key><string></string>"
                             "<key>User</key><string>ann</string><key>Password</key><string>old</string>"
                             "</dict></array></plist>")));
  EXPECT_EQ(passwordOf(CredentialStorage(path), vault), "old") << "an entry without a time still reads";
  EXPECT_EQ(passwordOf(CredentialStorage(path, SecretServiceKeyring::connect()), vault), "C");
}

// A keyring with nowhere to keep a password: no keyring of its own, and nobody to answer its
// prompt to make one. Its own bus, so no earlier keyring is there: net_refusing_secret_service.
class RefusingSecretServiceTest : public SecretServiceTest {
 protected:
  void SetUp() override { startKeyring(false); }
};

TEST_F(RefusingSecretServiceTest, APasswordTheKeyringRefusesServesThisRunAndNeverReachesTheFile) {
  ProtectionSpace vault{"example.org", 443, "https", "vault", ""};
  CredentialStorage storage(path, SecretServiceKeyring::connect());
  testing::internal::CaptureStderr();
  auto saved = storage.setDefaultCredential(vault, {"ann", "s3cret", std::nullopt}, CredentialPersistence::permanent);
  (void)storage.setDefaultCredential(vault, {"ann", "s3cret2", std::nullopt}, CredentialPersistence::permanent);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(saved) << "not reported as saved";
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
  EXPECT_EQ(storage.defaultCredential(vault)->password, "s3cret2") << "still used for this run";
  EXPECT_EQ(fileText().find("s3cret"), std::string::npos) << fileText();
  EXPECT_FALSE(CredentialStorage(path, SecretServiceKeyring::connect()).defaultCredential(vault));
}

// A password saved without a keyring, then used where the keyring refuses every store: saving it
// again changes nothing, and a new one kept for this run only leaves it in the file.
TEST_F(RefusingSecretServiceTest, APasswordTheFileHoldsStaysThereWhenTheKeyringRefusesASave) {
  ProtectionSpace proxy{"proxy.lan", 3128, "", "", "HTTP"};
  ASSERT_TRUE(CredentialStorage(path).setDefaultCredential(proxy, {"ann", "p", std::nullopt},
                                                           CredentialPersistence::permanent));
  CredentialStorage storage(path, SecretServiceKeyring::connect());
  testing::internal::CaptureStderr();
  Kept same = keep(storage, proxy, "p");
  std::string saidOfSame = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(same.status) << same.status.error()->description();
  EXPECT_EQ(saidOfSame, "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(keep(storage, proxy, "q").status);
  (void)testing::internal::GetCapturedStderr();
  EXPECT_EQ(passwordOf(storage, proxy), "q") << "for this run";
  EXPECT_EQ(passwordOf(CredentialStorage(path, SecretServiceKeyring::connect()), proxy), "p");
}

// The keyring's bus name belongs to a service that takes every call and never answers; its own
// bus: net_silent_secret_service.
// Once it has not answered, it is not waited for again: look-ups answer from the file at once, a
// save of the file's password changes nothing, a new one serves this run only, and the file keeps
// the old one.
TEST(SilentSecretServiceTest, ASilentKeyringIsWaitedForOnceAndTheFileKeepsItsPassword) {
  if (!std::getenv("ZR_TEST_SESSION_BUS")) GTEST_SKIP() << "runs inside dbus-run-session";
  testsupport::SilentSecretService silent;
  if (!silent.owned()) GTEST_SKIP() << silent.why();
  std::string path = foundation::Paths::useFreshHomeForTesting() + "/credentials.plist";
  ProtectionSpace vault{"example.org", 443, "https", "vault", ""};
  ProtectionSpace attic{"example.org", 443, "https", "attic", ""};
  ASSERT_TRUE(CredentialStorage(path).setDefaultCredential(vault, {"ann", "v", std::nullopt},
                                                           CredentialPersistence::permanent));
  auto keyring = SecretServiceKeyring::connect();
  ASSERT_TRUE(keyring) << "an owned name is a Secret Service, answering or not";
  CredentialStorage storage(path, std::move(keyring));
  constexpr foundation::Duration kKeyringTimeOut{0.2};

  testing::internal::CaptureStderr();
  EXPECT_EQ(storage.defaultCredential(vault, kKeyringTimeOut)->password, "v");
  const int callsWhenSilent = silent.callsTaken();
  EXPECT_GT(callsWhenSilent, 0);
  std::optional<Credentials> foundAtOnce;
  storage.findDefaultCredential(vault, kKeyringTimeOut, [&](std::optional<Credentials> found) { foundAtOnce = found; });
  ASSERT_TRUE(foundAtOnce) << "answered on the caller's thread, without the keyring";
  EXPECT_EQ(foundAtOnce->password, "v");
  EXPECT_TRUE(storage.setDefaultCredential(vault, {"ann", "v", std::nullopt}, CredentialPersistence::permanent,
                                           kKeyringTimeOut));
  auto saved = storage.setDefaultCredential(attic, {"ann", "a", std::nullopt}, CredentialPersistence::permanent,
                                            kKeyringTimeOut);
  (void)storage.setDefaultCredential(vault, {"ann", "w", std::nullopt}, CredentialPersistence::permanent,
                                     kKeyringTimeOut);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(silent.callsTaken(), callsWhenSilent) << "the keyring was asked again";
  EXPECT_FALSE(saved) << "not reported as saved";
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
  EXPECT_NE(said.find("looked up in the credentials file"), std::string::npos) << said;
  EXPECT_EQ(passwordOf(storage, vault), "w") << "still used for this run";
  EXPECT_EQ(passwordOf(storage, attic), "a");
  EXPECT_EQ(passwordOf(CredentialStorage(path), vault), "v") << "the file keeps its password";
  EXPECT_EQ(passwordOf(CredentialStorage(path), attic), "none") << "a keyring is there: the file is not for it";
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
