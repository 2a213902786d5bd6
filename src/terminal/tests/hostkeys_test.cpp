/*
 * Checks how host keys are pinned, compared and forgotten in a JSON file that maps "host:port" to
 * a fingerprint. Most tests use a fresh temporary folder, call check_host_key, and compare three
 * things: the decision returned, the event sent to the pane and what the file holds afterwards.
 * The last two tests stand apart: one covers the fingerprint's text form, the other a data folder
 * that is unknown.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "terminal/hostkeys.hpp"
#include "testkit/testkit.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// The store file does not exist at first, so a test starts without pins. The emitter's session
// number equals its counter, both 1, which keeps its events from being dropped as stale.
struct Store : ::testing::Test {
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-hk");
    store = fs::path(dir) / "known_hosts.json";
    app = make_app(sink);
    em = PaneEmitter{app, "p", std::make_shared<std::atomic<std::uint64_t>>(1), 1};
  }
  void TearDown() override { fs::remove_all(dir); }
  // Needs at least one hostkey event since the last clear(), because back() on an empty list is
  // undefined.
  Json last() { return sink->events("terminal://hostkey").back().payload; }
  std::string dir;
  fs::path store;
  std::shared_ptr<testkit::RecordingSink> sink = std::make_shared<testkit::RecordingSink>();
  AppHandle app;
  PaneEmitter em;
};

}  // namespace

TEST_F(Store, PinsThenAcceptsThenRefusesChange) {
  EXPECT_EQ(check_host_key(&em, store, "r1:22", "SHA256:aaa"), HostKeyTrust::New);
  EXPECT_EQ(
      last(),
      (Json{{"host", "r1:22"}, {"status", "new"}, {"got", "SHA256:aaa"}, {"paneId", "p"}, {"session", 1}}));
  EXPECT_EQ(check_host_key(&em, store, "10.0.0.1:22", "SHA256:aaa"),
            HostKeyTrust::New);  // same server, other name
  EXPECT_EQ(testkit::read_file(store),
            "{\n  \"10.0.0.1:22\": \"SHA256:aaa\",\n  \"r1:22\": \"SHA256:aaa\"\n}");
  struct stat st = {};
  ::stat(store.c_str(), &st);
  // Only the owner may read or write the pins.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  sink->clear();
  EXPECT_EQ(check_host_key(&em, store, "r1:22", "SHA256:aaa"), HostKeyTrust::Known);
  EXPECT_EQ(sink->count("terminal://hostkey"), 0u);
  std::string before = testkit::read_file(store);
  EXPECT_EQ(check_host_key(&em, store, "r1:22", "SHA256:bbb"), HostKeyTrust::Changed);
  EXPECT_EQ(last(), (Json{{"host", "r1:22"},
                          {"status", "changed"},
                          {"got", "SHA256:bbb"},
                          {"expected", "SHA256:aaa"},
                          {"paneId", "p"},
                          {"session", 1}}));
  // A changed key is reported but never replaces the pin: the file stays the same byte for byte.
  EXPECT_EQ(testkit::read_file(store), before);
  // Backup runs pass no emitter: same decision, no event.
  sink->clear();
  EXPECT_EQ(check_host_key(nullptr, store, "r1:22", "SHA256:bbb"), HostKeyTrust::Changed);
  EXPECT_EQ(sink->count("terminal://hostkey"), 0u);
}

TEST_F(Store, UnreadableStoreIsMovedAside) {
  // In turn: JSON of the wrong type, no JSON, a value that is not a string, text after a valid
  // object, and bytes that are not UTF-8.
  for (std::string bad : {"[]", "not json", "{\"a\": 1}", "{\"a\": \"x\"} trailing", "\xff\xfe"}) {
    SCOPED_TRACE(bad);
    std::ofstream(store) << bad;
    EXPECT_EQ(check_host_key(&em, store, "r1:22", "SHA256:aaa"), HostKeyTrust::StoreReset);
    EXPECT_EQ(last()["status"], "store-reset");
    EXPECT_FALSE(fs::exists(store));
    // The damaged text survives under the new name. From the second round on, a .corrupt file
    // already exists and has to be replaced.
    EXPECT_EQ(testkit::read_file(store.string() + ".corrupt"), bad);
    // The reset itself pinned nothing, so the same key is new on the next check.
    EXPECT_EQ(check_host_key(&em, store, "r1:22", "SHA256:aaa"), HostKeyTrust::New);
    EXPECT_EQ(last()["status"], "new");
    fs::remove(store);
  }
}

// A store the system cannot read is no damaged store: the key is refused
// with the file and the reason, and the store (its pins) stays where it is.
TEST_F(Store, StoreTheSystemCannotReadIsKept) {
  // Reading a directory fails even for root, whom file permissions would not stop.
  fs::create_directory(store);
  std::string why;
  EXPECT_EQ(check_host_key(&em, store, "r1:22", "SHA256:aaa", &why), HostKeyTrust::StoreUnreadable);
  EXPECT_FALSE(host_key_trusted(HostKeyTrust::StoreUnreadable));
  EXPECT_EQ(why, "Could not read " + store.string() + ": Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(store));
  EXPECT_FALSE(fs::exists(store.string() + ".corrupt"));
  // No event goes out here; the reason reaches the caller through `why`.
  EXPECT_EQ(sink->count("terminal://hostkey"), 0u);
  fs::remove(store);
}

TEST_F(Store, PinFailureStillAccepts) {
  // The new store cannot be written: a file size limit stops the write.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit tiny = old;
  // Only the soft limit drops to one byte, so it can be raised again without privileges.
  tiny.rlim_cur = 1;
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  // The limit covers the whole process, so it is lifted right after this one call, before any
  // check might write output.
  HostKeyTrust trust = check_host_key(&em, store, "r1:22", "SHA256:aaa");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(trust, HostKeyTrust::PinFailed);
  EXPECT_TRUE(host_key_trusted(trust));
  Json ev = last();
  EXPECT_EQ(ev["status"], "pin-failed");
  EXPECT_NE(ev["message"].get<std::string>().find("Could not save " + store.string() + ": File too large"),
            std::string::npos)
      << ev.dump();
  EXPECT_FALSE(fs::exists(store));
  EXPECT_TRUE(fs::is_empty(store.parent_path())) << "no temporary left behind";
}

TEST_F(Store, LeftoversOfEarlierWritesDoNotBlockPinning) {
  // Whatever stands at a fixed temporary name, a save uses a fresh one.
  fs::create_directories(store.string() + ".tmp");
  EXPECT_EQ(check_host_key(&em, store, "r1:22", "SHA256:aaa"), HostKeyTrust::New);
  EXPECT_EQ(last()["status"], "new");
  EXPECT_NE(testkit::read_file(store).find("SHA256:aaa"), std::string::npos);
}

TEST_F(Store, ForgetKeepsOtherPinsAndLeavesAnUnreadableStoreAlone) {
  ASSERT_EQ(check_host_key(&em, store, "r1:22", "SHA256:aaa"), HostKeyTrust::New);
  ASSERT_EQ(check_host_key(&em, store, "r2:22", "SHA256:bbb"), HostKeyTrust::New);
  EXPECT_TRUE(forget_host_key(store, "r1:22", "SHA256:aaa"));
  EXPECT_EQ(parse_json(testkit::read_file(store))->value, (Json{{"r2:22", "SHA256:bbb"}}));
  // The stored key is not trusted again without the user's act: the next key is new.
  EXPECT_EQ(check_host_key(&em, store, "r1:22", "SHA256:ccc"), HostKeyTrust::New);
  EXPECT_EQ(last()["status"], "new");

  std::ofstream(store) << "not json";
  auto refused = forget_host_key(store, "r1:22", "SHA256:ccc");
  // Unlike a check, forgetting does not move a damaged store aside: it returns an error and leaves
  // the text untouched.
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "The store of trusted host keys is unreadable");
  EXPECT_EQ(testkit::read_file(store), "not json");
}

TEST(Fingerprint, MatchesOpenSshForm) {
  // Blob of a known key and the fingerprint ssh-keygen prints for it.
  std::string blob("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19);
  blob += std::string(32, '\x01');
  std::string fp = fingerprint_text(blob);
  // "SHA256:" is 7 characters; a 32-byte hash is 44 in base64, or 43 without its one "=", which
  // makes 50.
  EXPECT_EQ(fp.size(), 50u);
  EXPECT_EQ(fp.rfind("SHA256:", 0), 0u);
  EXPECT_EQ(fp.find('='), std::string::npos);
  EXPECT_EQ(host_label("r1.example", 2222), "r1.example:2222");
}

namespace vx {
void register_terminal_commands(Catalogue& c);
}

TEST(StoreLocation, UnknownDataFolderFailsInsteadOfUsingTheWorkingFolder) {
  // A store in the working folder would take whatever file lies there as trusted.
  std::string dir = testkit::make_temp_dir("vx-hk-cwd");
  fs::path before = fs::current_path();
  fs::current_path(dir);
  // The decoy holds exactly the pin the command is asked to forget, so using it by mistake would
  // succeed and alter the file.
  std::ofstream(fs::path(dir) / "known_hosts.json") << R"({"r1:22": "SHA256:aaa"})";
  testkit::Harness h(register_terminal_commands);
  // An empty DataFolder stands for a data directory that could not be found.
  h.set(DataFolder{});
  EXPECT_FALSE(known_hosts_path(*h.app));
  Answer a = h.call_json("terminal_forget_hostkey", {{"host", "r1:22"}, {"fingerprint", "SHA256:aaa"}});
  // The working folder belongs to the whole process, so it is put back before the checks and
  // before the folder is deleted.
  fs::current_path(before);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "the user's data directory could not be determined");
  EXPECT_EQ(testkit::read_file(fs::path(dir) / "known_hosts.json"), R"({"r1:22": "SHA256:aaa"})");
  fs::remove_all(dir);
}
