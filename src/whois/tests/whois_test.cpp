// whois_lookup against canned RDAP and WHOIS servers inside a namespace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testkit/first_address_dropped.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/https.hpp"
#include "util/test_settings.hpp"
#include "whois/whois.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Reads the whole file; one that cannot be opened gives an empty string.
std::string slurp(const std::string& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// One namespace, one canned server process and one command host shared by the suite's tests. Setup
// has to go in order: the certificate and the hosts file first, then loopback, then the server,
// and the host once the server is ready. The server writes what it was asked to dir/log, where
// tests look for requests that must or must not have arrived.
class Whois : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testkit::can_use_netns()) return;
    ns = new testkit::NetNs("vx-whois");
    dir = testkit::make_temp_dir("vx-whois");
    // A private CA and a server certificate for the two RDAP names only.
    testkit::must("cd " + dir +
                  " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2"
                  " -subj '/CN=Test RDAP CA' -addext basicConstraints=critical,CA:TRUE 2>/dev/null"
                  " && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj '/CN=rdap.test'"
                  " 2>/dev/null && printf 'subjectAltName=DNS:rdap.test,DNS:registry.test\\n' > ext.cnf"
                  " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                  " -extfile ext.cnf -out srv.pem 2>/dev/null");
    etc = "/etc/netns/" + ns->name();
    fs::create_directories(etc);
    // Three loopback addresses stand for three separate hosts. wrong.test resolves like the others
    // but is not among the names in the certificate, which is what the certificate test relies on.
    std::ofstream(etc + "/hosts") << "127.0.0.1 rdap.test whois.iana.test\n"
                                  << "127.0.0.2 registry.test whois.registry.test\n"
                                  << "127.0.0.3 wrong.test whois.nowhere.test\n";
    // Loopback is down in a new namespace, and the 127.0.0.x addresses cannot be reached until it
    // is up.
    ns->must("ip link set lo up");
    // release() hands the process over to the static pointer, so TearDownTestSuite has to reap and
    // delete it.
    server = testkit::start({"ip", "netns", "exec", ns->name(), "/usr/bin/python3",
                             testkit::source_path("src/whois/tests/canned_servers.py"), dir + "/srv.pem",
                             dir + "/srv.key", dir + "/ready", dir + "/log"})
                 .release();
    ASSERT_TRUE(server);
    // Waits up to 1200 × 25 ms = 30 s for the ready file, as the first lookup could otherwise come
    // before the server listens.
    for (int i = 0; i < 1200 && !fs::exists(dir + "/ready"); ++i) std::this_thread::sleep_for(25ms);
    std::vector<std::string> env = {"VX_RDAP_HOST=rdap.test", "VX_WHOIS_IANA_HOST=whois.iana.test",
                                    "VX_RDAP_CA_FILE=" + dir + "/ca.pem"};
    host = new testkit::CmdHost(ns->exec_prefix(), env);
  }
  // The server is reaped before its namespace is deleted. The empty checks keep remove_all from
  // running on paths that an early return in the setup never set.
  static void TearDownTestSuite() {
    delete host;
    if (server) server->kill_and_reap();
    delete server;
    delete ns;
    if (!etc.empty()) fs::remove_all(etc);
    if (!dir.empty()) fs::remove_all(dir);
  }
  void SetUp() override {
    if (!ns) GTEST_SKIP() << "needs root for network namespaces";
    if (!vx::test_settings_enabled()) GTEST_SKIP() << "needs a build with VX_TEST_SETTINGS=ON";
  }
  static Answer lookup(const std::string& q) { return host->call("whois_lookup", Json{{"query", q}}); }
  static inline testkit::NetNs* ns = nullptr;
  static inline testkit::CmdHost* host = nullptr;
  static inline Child* server = nullptr;
  static inline std::string dir, etc;
};

}  // namespace

// Keys are sorted by byte, so Beta comes before alpha (0x42 before 0x61), in nested objects too,
// while the array keeps its order 3, 1. The spaces around the query are gone from both the source
// and the logged path.
TEST_F(Whois, RdapAnswersSortedWithTheFirstPathAsSource) {
  Answer a = lookup(" 10.0.0.1 ");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["source"], "RDAP · rdap.test/ip/10.0.0.1");
  EXPECT_EQ(a.value["text"],
            "{\n  \"Beta\": null,\n  \"alpha\": {\n    \"c\": \"x\",\n    \"d\": [\n      3,\n      1\n"
            "    ]\n  },\n  \"zeta\": 1\n}");
  EXPECT_NE(slurp(dir + "/log").find("GET rdap.test /ip/10.0.0.1 Vextorin"), std::string::npos);
  // A body that is not JSON is shown unchanged.
  EXPECT_EQ(lookup("html.test").value["text"], "<html>oops</html>");
}

// The queries are addresses on purpose: they have no WHOIS fallback, so the RDAP error itself is
// the answer. The limit of 8388608 bytes is 8 × 1024 × 1024.
TEST_F(Whois, Redirects) {
  struct Row {
    const char* query;
    bool ok;
    std::string want;  // text on success, error otherwise
  } rows[] = {
      {"10.0.0.3", true, "{\n  \"final\": true\n}"},  // three redirects
      {"10.0.0.4", false, "RDAP lookup failed: too many redirects"},
      {"10.0.0.5", true, "{\n  \"path\": \"/relative\"\n}"},  // relative, on the same host
      {"10.0.0.7", true, "{\n  \"root\": true\n}"},           // absolute, to another host
      {"10.0.0.11", false, "RDAP lookup failed: Redirect to http://registry.test/redir/0 refused: not https"},
      {"10.0.0.12", false, "RDAP lookup failed: Redirect to file:///etc/shadow refused: not https"},
      {"10.0.0.13", false, "RDAP lookup failed: too many redirects"},  // to itself
      {"10.0.0.8", false, "RDAP lookup failed: HTTP 500"},
      {"10.0.0.9", false, "RDAP lookup failed: HTTP 302"},
      {"10.0.0.10", false, "RDAP lookup failed: response larger than 8388608 bytes"},
  };
  for (const auto& r : rows) {
    Answer a = lookup(r.query);
    EXPECT_EQ(a.ok, r.ok) << r.query << ": " << a.error;
    // want holds the text or the error, chosen by the expected outcome.
    EXPECT_EQ(r.ok ? a.value["text"].get<std::string>() : a.error, r.want) << r.query;
    if (r.ok) {
      EXPECT_EQ(a.value["source"], std::string("RDAP · rdap.test/ip/") + r.query);
    }
  }
}

TEST_F(Whois, CertificateNameIsChecked) {
  // wrong.test is served with a certificate for other names.
  Answer a = lookup("10.0.0.6");
  EXPECT_FALSE(a.ok);
  // Only the prefix is fixed here, since the rest is the TLS failure's own wording.
  EXPECT_EQ(a.error.rfind("RDAP lookup failed: ", 0), 0u) << a.error;
  // The handshake comes before the request, so a refused certificate means that no GET reaches
  // that host.
  EXPECT_EQ(slurp(dir + "/log").find("GET wrong.test"), std::string::npos);
}

// The first query is referred to the registry and answered there. The second reply spells Refer
// with a capital, which does not count as a referral, and the third names a server that refuses
// the connection; both keep the first server's reply.
TEST_F(Whois, NotFoundFallsBackToWhoisWithReferral) {
  struct Row {
    const char* query;
    const char* source;
    const char* text_start;
  } rows[] = {
      {"example.test", "WHOIS · whois.registry.test:43", "Domain Name: example.test\n"},
      {"norefer.test", "WHOIS · whois.iana.test:43", "Refer: whois.registry.test"},
      {"badref.test", "WHOIS · whois.iana.test:43", "refer: whois.nowhere.test"},
  };
  for (const auto& r : rows) {
    Answer a = lookup(r.query);
    ASSERT_TRUE(a.ok) << r.query << ": " << a.error;
    EXPECT_EQ(a.value["source"], r.source) << r.query;
    EXPECT_EQ(a.value["text"].get<std::string>().rfind(r.text_start, 0), 0u) << a.value["text"];
  }
  // The log shows the bytes as Python prints them, so the doubled backslashes match a written
  // \r\n. It proves that the query went out as one line with one line end.
  EXPECT_NE(slurp(dir + "/log").find("WHOIS 127.0.0.1 b'example.test\\r\\n'"), std::string::npos);
}

TEST_F(Whois, QueriesCannotInject) {
  // What cannot be a name or an address never reaches a registry.
  EXPECT_EQ(lookup("a b?c#d").error, "Invalid domain name: a b?c#d");
  // a%20b is how the query would look in an RDAP path, so its absence shows that the name was
  // refused before any request.
  EXPECT_EQ(slurp(dir + "/log").find("a%20b"), std::string::npos);
  // The line break sits inside the query, where trimming does not reach it.
  EXPECT_EQ(lookup("x.test\r\nsecond-query").error, "The query must not contain control characters");
  EXPECT_EQ(lookup("   ").error, "Enter a domain or IP address");
}

// A domain query tries both ways: RDAP fails on the certificate of wrong.test, then WHOIS is
// refused by whois.nowhere.test, and the error has to carry both reasons.
TEST_F(Whois, BothFailing) {
  testkit::CmdHost other(ns->exec_prefix(),
                         {"VX_RDAP_HOST=wrong.test", "VX_WHOIS_IANA_HOST=whois.nowhere.test",
                          "VX_RDAP_CA_FILE=" + dir + "/ca.pem"});
  Answer a = other.call("whois_lookup", Json{{"query", "example.test"}});
  EXPECT_EQ(a.error.rfind("RDAP failed (", 0), 0u) << a.error;
  // 111 is ECONNREFUSED on Linux.
  EXPECT_NE(
      a.error.find(
          "); WHOIS fallback failed (connect whois.nowhere.test:43: Connection refused (os error 111))"),
      std::string::npos)
      << a.error;
}

TEST_F(Whois, UnknownAuthorityIsRefused) {
  // No CA file is given, so nothing vouches for the test CA. The query is an address, so no WHOIS
  // fallback can hide the failure.
  testkit::CmdHost plain(ns->exec_prefix(), {"VX_RDAP_HOST=rdap.test"});
  Answer a = plain.call("whois_lookup", Json{{"query", "10.0.0.1"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error.rfind("RDAP lookup failed: ", 0), 0u) << a.error;
}

// The RDAP host's first address drops every packet: the next is tried after
// one stagger step, not after a share of the whole limit.
TEST_F(Whois, DeadFirstAddressCostsOneStep) {
  // This namespace needs a canned server of its own, as the suite's one listens in another. The
  // certificate is reused, since the host names are the same.
  testkit::FirstAddressDroppedNs dropped("vx-whois-dead", "rdap.test registry.test whois.iana.test");
  ASSERT_TRUE(dropped.ready());
  auto argv = dropped.exec_prefix();
  // The ready and log files have their own names; the suite's ready file already exists and would
  // end the wait below at once.
  argv.insert(argv.end(), {"/usr/bin/python3", testkit::source_path("src/whois/tests/canned_servers.py"),
                           dir + "/srv.pem", dir + "/srv.key", dir + "/ready-dead", dir + "/log-dead"});
  auto canned = testkit::start(argv);
  ASSERT_TRUE(canned);
  for (int i = 0; i < 800 && !fs::exists(dir + "/ready-dead"); ++i) std::this_thread::sleep_for(25ms);
  ASSERT_TRUE(fs::exists(dir + "/ready-dead"));
  testkit::CmdHost inside(dropped.exec_prefix(),
                          {"VX_RDAP_HOST=rdap.test", "VX_RDAP_CA_FILE=" + dir + "/ca.pem"});
  // The clock starts once the server is ready, so its start-up does not count.
  auto t0 = std::chrono::steady_clock::now();
  Answer a = inside.call("whois_lookup", Json{{"query", "10.0.0.1"}});
  auto took = std::chrono::steady_clock::now() - t0;
  // Ends the server before the assertions, as a failing ASSERT returns from the test at once.
  canned->kill_and_reap();
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["source"], "RDAP · rdap.test/ip/10.0.0.1");
  // Far below the 7.5 s that half of the 15 s RDAP limit would cost.
  EXPECT_LT(took, 4s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// Redirects the HTTPS client follows itself, each new host looked up as the
// first: run inside the namespace, trusting the test CA named in the
// environment.
TEST(WhoisHttps, DISABLED_FollowedRedirectsReachEachHost) {
  // Skipped in a normal run; the next test starts it in a child process and sets this variable.
  // Without the variable it fails instead of trying other servers.
  const char* ca = std::getenv("VX_TEST_HTTPS_CA");
  ASSERT_TRUE(ca);
  struct Row {
    std::string path;
    bool ok;
    std::string body;  // on success
  } rows[] = {
      {"/ip/10.0.0.7", true, "{\"root\":true}"},  // to registry.test, another address
      {"/ip/10.0.0.11", false, ""},               // on to http://: refused
      {"/ip/10.0.0.6", false, ""},                // to a host the certificate does not name
  };
  for (const auto& r : rows) {
    HttpsRequest request;
    request.url = "https://rdap.test" + r.path;
    request.ca_file = ca;
    request.max_bytes = 4096;
    // Each row gets its own 10 s. The request keeps only a pointer, so the deadline has to outlive
    // the https_get call.
    Deadline d(10s);
    request.deadline = &d;
    auto got = https_get(request);
    ASSERT_EQ(got.ok(), r.ok) << r.path << ": " << (got.ok() ? "" : got.error().text);
    if (r.ok) {
      EXPECT_EQ(got.value().status, 200) << r.path;
      EXPECT_EQ(got.value().body, r.body) << r.path;
      // A redirect that was followed leaves no location behind; only the final answer is seen.
      EXPECT_TRUE(got.value().location.empty()) << r.path;
    }
  }
}

// https_get runs in the calling process, which is outside the namespace, so this test binary is
// started again inside it with only the disabled test selected. The variable is set before the
// child starts, as it inherits the environment, and removed afterwards.
TEST_F(Whois, FollowedRedirectsReachEachHost) {
  ::setenv("VX_TEST_HTTPS_CA", (dir + "/ca.pem").c_str(), 1);
  auto argv = ns->exec_prefix();
  // The link is resolved here, because in the child /proc/self/exe would name the program that
  // enters the namespace.
  argv.insert(argv.end(), {fs::read_symlink("/proc/self/exe").string(),
                           "--gtest_filter=WhoisHttps.DISABLED_FollowedRedirectsReachEachHost",
                           "--gtest_also_run_disabled_tests"});
  auto r = run_capture(argv, 60s);
  ::unsetenv("VX_TEST_HTTPS_CA");
  // Success alone is not enough: a filter that matches no test can also exit with 0, so the output
  // must say that one test passed.
  EXPECT_TRUE(r.success() && r.out.find("[  PASSED  ] 1 test") != std::string::npos) << r.out << r.err;
  EXPECT_NE(slurp(dir + "/log").find("GET registry.test / Vextorin"), std::string::npos);
}
