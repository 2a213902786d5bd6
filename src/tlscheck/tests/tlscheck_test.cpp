#include <gtest/gtest.h>

#include <functional>

#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "testkit/silent_resolver.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "tlscheck/summary_json.hpp"
#include "tlscheck/tlscheck.hpp"
#include "util/fd.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

constexpr std::time_t kNow = 1741165623;  // Mar  5 09:07:03 2025 UTC

struct CertSpec {
  std::vector<std::pair<std::string, std::string>> subject = {{"CN", "device.test"}};
  std::vector<std::pair<std::string, std::string>> issuer;  // empty: same as subject
  std::vector<unsigned char> serial = {0x05};
  long from = -86400, to = 86400 * 30;  // offsets from kNow
  std::string san;                      // config text, e.g. "DNS:a.test,IP:::1"
  long version = 2;
};

EVP_PKEY* new_key(int bits = 2048) { return EVP_RSA_gen(bits); }

X509_NAME* make_name(const std::vector<std::pair<std::string, std::string>>& parts) {
  X509_NAME* n = X509_NAME_new();
  for (const auto& [k, v] : parts) {
    bool joined = !k.empty() && k[0] == '+';
    std::string field = joined ? k.substr(1) : k;
    X509_NAME_add_entry_by_txt(n, field.c_str(), MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(v.c_str()), -1, -1, joined ? -1 : 0);
  }
  return n;
}

X509* make_cert(const CertSpec& s, EVP_PKEY* key, EVP_PKEY* signer, std::time_t base = kNow) {
  X509* c = X509_new();
  X509_set_version(c, s.version);
  BIGNUM* bn = BN_bin2bn(s.serial.data(), static_cast<int>(s.serial.size()), nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c));
  BN_free(bn);
  ASN1_TIME_set(X509_getm_notBefore(c), base + s.from);
  ASN1_TIME_set(X509_getm_notAfter(c), base + s.to);
  X509_NAME* subj = make_name(s.subject);
  X509_NAME* iss = make_name(s.issuer.empty() ? s.subject : s.issuer);
  X509_set_subject_name(c, subj);
  X509_set_issuer_name(c, iss);
  X509_NAME_free(subj);
  X509_NAME_free(iss);
  X509_set_pubkey(c, key);
  if (!s.san.empty()) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, s.san.c_str());
    X509_add_ext(c, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(c, signer, EVP_sha256());
  return c;
}

Json summary(const CertSpec& s) {
  EVP_PKEY* k = new_key();
  X509* c = make_cert(s, k, k);
  Json j = certificate_summary_json(certificate_summary(c, kNow));
  X509_free(c);
  EVP_PKEY_free(k);
  return j;
}

}  // namespace

TEST(CertificateSummary, AllFieldsInOrder) {
  CertSpec s;
  // The members of a multi-valued name are stored sorted by their encoding.
  s.subject = {{"C", "DE"}, {"O", "Acme"}, {"OU", "Net"}, {"+CN", "sw1"}, {"emailAddress", "ops@acme.test"}};
  s.from = 0;
  s.san = "DNS:sw1.acme.test,IP:::1,IP:10.1.2.3,email:ops@acme.test,URI:https://acme.test/x";
  EXPECT_EQ(dump_json(summary(s)),
            R"({"subject":"C=DE, O=Acme, CN=sw1 + OU=Net, Email=ops@acme.test",)"
            R"("issuer":"C=DE, O=Acme, CN=sw1 + OU=Net, Email=ops@acme.test",)"
            R"("notBefore":"2025-03-05T09:07:03Z","notAfter":"2025-04-04T09:07:03Z",)"
            R"("daysRemaining":30,"sans":["sw1.acme.test","0:0:0:0:0:0:0:1","10.1.2.3","ops@acme.test",)"
            R"("https://acme.test/x"],"serial":"05","sigAlg":"sha256WithRSAEncryption","version":"V3",)"
            R"("expired":false,"selfSigned":true})");
}

TEST(CertificateSummary, ValidityEdgesAndSmallFields) {
  struct Row {
    const char* what;
    CertSpec spec;
    const char* key;
    Json want;
  } rows[] = {
      {"23 hours after expiry", {.from = -86400 * 10, .to = -3600 * 23}, "daysRemaining", 0},
      {"25 hours after expiry", {.from = -86400 * 10, .to = -3600 * 25}, "daysRemaining", -1},
      {"expired", {.from = -86400 * 10, .to = -60}, "expired", true},
      {"valid from tomorrow", {.from = 86400, .to = 86400 * 3}, "expired", true},
      {"valid from tomorrow, days left", {.from = 86400, .to = 86400 * 3}, "daysRemaining", 3},
      {"serial bytes", {.serial = {0x0A, 0xFF}}, "serial", "0a:ff"},
      {"no SAN extension", {}, "sans", Json::array()},
      {"version 1", {.version = 0}, "version", "V1"},
  };
  for (auto& r : rows) EXPECT_EQ(summary(r.spec)[r.key], r.want) << r.what;
}

TEST(CertificateSummary, SelfSignedIsANameComparison) {
  EVP_PKEY* ca = new_key();
  EVP_PKEY* leaf = new_key();
  CertSpec same_name;  // issuer named like the subject, signed by another key
  X509* a = make_cert(same_name, leaf, ca);
  CertSpec issued;
  issued.issuer = {{"CN", "Test CA"}};
  X509* b = make_cert(issued, leaf, ca);
  EXPECT_TRUE(certificate_summary(a, kNow).self_signed);
  EXPECT_FALSE(certificate_summary(b, kNow).self_signed);
  EXPECT_EQ(certificate_summary(b, kNow).issuer, "CN=Test CA");
  X509_free(a);
  X509_free(b);
  EVP_PKEY_free(ca);
  EVP_PKEY_free(leaf);
}

// Real handshakes against openssl s_server on loopback.
class TlsServer : public ::testing::Test {
 protected:
  void SetUp() override { dir = testkit::make_temp_dir("vx-tls"); }
  void TearDown() override {
    if (server) server->kill_and_reap();
    std::filesystem::remove_all(dir);
  }
  static int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  // Starts s_server with a certificate valid from `from` to `to` (offsets from now).
  void serve(CertSpec spec, std::vector<std::string> extra = {}, int bits = 2048) {
    EVP_PKEY* k = new_key(bits);
    X509* c = make_cert(spec, k, k, std::time(nullptr));
    FILE* f = std::fopen((dir + "/c.pem").c_str(), "w");
    PEM_write_X509(f, c);
    std::fclose(f);
    f = std::fopen((dir + "/k.pem").c_str(), "w");
    PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(c);
    EVP_PKEY_free(k);
    port = free_port();
    std::vector<std::string> argv = {"openssl", "s_server",     "-quiet", "-accept",     std::to_string(port),
                                     "-cert",   dir + "/c.pem", "-key",   dir + "/k.pem"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    SpawnOptions o;
    o.in = Stdio::Pipe;  // held open: s_server ends on end of input
    server = testkit::start(argv, o);
    ASSERT_TRUE(server);
    wait_listening();
  }
  // A loaded machine can take seconds to start the server; the tests that
  // follow mean nothing until it listens.
  void wait_listening() {
    bool up = testkit::eventually(
        [&] {
          UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
          sockaddr_in a{};
          a.sin_family = AF_INET;
          a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          a.sin_port = htons(static_cast<std::uint16_t>(port));
          return ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        },
        30s);
    ASSERT_TRUE(up) << "the test server never listened on port " << port;
  }

  Answer inspect(const std::string& host) {
    testkit::Harness h(register_tlscheck_commands);
    return h.call_json("tls_inspect", Json{{"host", host}, {"port", port}});
  }
  std::string dir;
  int port = 0;
  std::unique_ptr<Child> server;
};

TEST_F(TlsServer, UntrustedCertificatesAreStillInspected) {
  struct Row {
    const char* what;
    CertSpec spec;
    bool expired;
    bool self;
  } rows[] = {
      {"expired", {.from = -86400 * 30, .to = -86400 * 2}, true, true},
      {"not yet valid", {.from = 86400 * 2, .to = 86400 * 30}, true, true},
      {"self-signed for another name",
       {.subject = {{"CN", "other.test"}}, .san = "DNS:other.test"},
       false,
       true},
      {"issued by a private CA", {.issuer = {{"CN", "Private CA"}}}, false, false},
  };
  for (auto& r : rows) {
    serve(r.spec);
    Answer a = inspect(" 127.0.0.1 ");
    ASSERT_TRUE(a.ok) << r.what << ": " << a.error;
    EXPECT_EQ(a.value["expired"], r.expired) << r.what;
    EXPECT_EQ(a.value["selfSigned"], r.self) << r.what;
    server->kill_and_reap();
  }
}

TEST_F(TlsServer, OldDeviceWithTls10AndSmallKey) {
  serve({}, {"-tls1", "-cipher", "ALL:@SECLEVEL=0"}, 1024);
  Answer a = inspect("localhost");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["subject"], "CN=device.test");
}

TEST_F(TlsServer, Failures) {
  port = free_port();
  Answer refused = inspect("127.0.0.1");
  EXPECT_EQ(refused.error,
            "Could not connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused (os error 111)");
  EXPECT_EQ(inspect("   ").error, "Enter a host to inspect");
  // A plain-text service on the port. It reads on until the client has gone:
  // a peer that closed before the client's hello arrived would answer it with
  // a reset, which throws away the text still unread on a loaded machine.
  server = testkit::start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                           "SYSTEM:echo hello-plain-text; exec cat >/dev/null"});
  ASSERT_TRUE(server);
  wait_listening();
  Answer plain = inspect("127.0.0.1");
  EXPECT_EQ(plain.error.rfind("TLS handshake failed: the port does not speak TLS (error:", 0), 0u)
      << plain.error;
  EXPECT_NE(plain.error.find("wrong version number"), std::string::npos) << plain.error;
}

// A failed handshake says what it means by the library's reason, and keeps
// the library's own text after it.
TEST_F(TlsServer, HandshakeFailuresByReason) {
  struct Row {
    const char* what;
    std::function<void()> start;
    const char* lead;
    const char* library;  // in the kept detail
  } rows[] = {
      {"a plain HTTP answer",
       [&] {
         port = free_port();
         server =
             testkit::start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                             "SYSTEM:echo HTTP/1.1 400 Bad Request; exec cat >/dev/null"});
       },
       "TLS handshake failed: the port does not speak TLS (", "wrong version number"},
      {"a server that closes at once",
       [&] {
         port = free_port();
         server =
             testkit::start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                             "SYSTEM:exec true"});
       },
       "TLS handshake failed: the server closed the connection during the handshake (", ""},
      {"no cipher in common", [&] { serve({}, {"-tls1_3", "-ciphersuites", "TLS_AES_128_CCM_8_SHA256"}); },
       "TLS handshake failed: the server refused the handshake (no version or cipher in common) (",
       "handshake failure"},
  };
  for (auto& r : rows) {
    r.start();
    ASSERT_TRUE(server) << r.what;
    wait_listening();
    Answer a = inspect("127.0.0.1");
    EXPECT_EQ(a.error.rfind(r.lead, 0), 0u) << r.what << ": " << a.error;
    EXPECT_NE(a.error.find(r.library), std::string::npos) << r.what << ": " << a.error;
    EXPECT_EQ(a.error.back(), ')') << r.what << ": " << a.error;
    server->kill_and_reap();
  }
}

// One limit covers the handshake: a silent server and one that drips a byte
// a second are both given up on, each with its own plain text.
TEST_F(TlsServer, HandshakeDeadline) {
  // Accepts and then either says nothing or sends the first byte of a TLS
  // record at once (before a thread starts, so a loaded machine cannot delay
  // it past the deadline) and again once a second.
  const std::string script =
      "import socket, sys, threading, time\n"
      "def talk(c):\n"
      "    try:\n"
      "        while True:\n"
      "            time.sleep(1)\n"
      "            if sys.argv[2] == 'drip': c.send(b'\\x16')\n"
      "    except OSError: pass\n"
      "s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
      "s.bind(('127.0.0.1', int(sys.argv[1]))); s.listen(8)\n"
      "while True:\n"
      "    c = s.accept()[0]\n"
      "    if sys.argv[2] == 'drip': c.send(b'\\x16')\n"
      "    threading.Thread(target=talk, args=(c,), daemon=True).start()\n";
  struct Row {
    const char* mode;
    const char* text;
  } rows[] = {
      {"silent", "The server did not answer the TLS handshake within 2 s"},
      {"drip", "The TLS handshake did not finish within 2 s"},
  };
  for (const auto& r : rows) {
    port = free_port();
    server = testkit::start({"python3", "-c", script, std::to_string(port), r.mode});
    ASSERT_TRUE(server);
    wait_listening();
    auto inspected = inspect_tls_certificate("127.0.0.1", static_cast<std::uint16_t>(port), 2s);
    EXPECT_FALSE(inspected) << r.mode;
    EXPECT_EQ(inspected.error().text, r.text) << r.mode;
    server->kill_and_reap();
  }
}

// Run inside a namespace whose name server never answers (below): the
// inspection's one limit covers the name lookup too.
TEST(TlsSilentResolver, DISABLED_InspectionEndsAtItsLimit) {
  auto t0 = std::chrono::steady_clock::now();
  auto inspected = inspect_tls_certificate("silent.vx-test", 443, std::chrono::seconds(2));
  EXPECT_FALSE(inspected) << "the inspection succeeded";
  EXPECT_EQ(inspected.error().text, "Could not resolve silent.vx-test within 2 s");
  // Well before the resolver's own 30 s.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  // Asked for 7.5 s ago (a wait for a thread): half a second is left, far
  // less than a fresh limit.
  t0 = std::chrono::steady_clock::now();
  auto late = inspect_tls_certificate("silent.vx-test", 443, std::chrono::seconds(8), t0 - 7500ms);
  ASSERT_FALSE(late) << "the inspection succeeded";
  EXPECT_EQ(late.error().text, "Could not resolve silent.vx-test within 8 s");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));

  // More stuck inspections than the area has threads hold up no inspection
  // of a name the hosts file gives.
  testkit::Harness h(register_tlscheck_commands);
  auto stuck = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 50; ++i)
    h.call_async("tls_inspect",
                 dump_json(Json{{"host", "stuck" + std::to_string(i) + ".vx-test"}, {"port", 443}}),
                 [stuck](Answer) { ++*stuck; });
  t0 = std::chrono::steady_clock::now();
  Answer known =
      h.call_json("tls_inspect", Json{{"host", testkit::SilentResolverNs::kHostsName}, {"port", 1}});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kTlsInspectLimit / 3);  // well before the limit
  EXPECT_EQ(known.error, "Could not connect to known.vx-test:1: Connection refused (os error 111)");
  EXPECT_EQ(*stuck, 0);
  EXPECT_TRUE(testkit::eventually([&] { return *stuck == 50; }, 60s));
}

TEST(TlsSilentResolver, InspectionEndsAtItsLimit) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::SilentResolverNs ns("vx-tls-dns");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("TlsSilentResolver.DISABLED_InspectionEndsAtItsLimit"));
}

// Run inside a namespace where the name's first address never answers (below).
TEST_F(TlsServer, DISABLED_ConnectsThroughTheNextAddressOfAName) {
  serve({});
  auto t0 = std::chrono::steady_clock::now();
  Answer a = inspect(testkit::DroppedFirstAddressNs::kName);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kTlsInspectLimit / 3);  // well before the limit
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["subject"], "CN=device.test");
}

TEST(TlsDroppedFirstAddress, ConnectsThroughTheNextAddressOfAName) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::DroppedFirstAddressNs ns("vx-tls-dual");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("TlsServer.DISABLED_ConnectsThroughTheNextAddressOfAName"));
}
