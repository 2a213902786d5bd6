// dns_lookup against a real authoritative server (nsd) inside a namespace.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>

#include <fmt/format.h>

#include "core/lookup_loop.hpp"
#include "core/system_files.hpp"
#include "dns/dns.hpp"
#include "dns/exchange.hpp"
#include "testkit/silent_resolver.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/fd.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ReverseName, Forms) {
  EXPECT_EQ(reverse_lookup_name("1.2.3.4"), "4.3.2.1.in-addr.arpa.");
  EXPECT_EQ(reverse_lookup_name("2001:db8::567:89ab"),
            "b.a.9.8.7.6.5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa.");
  EXPECT_EQ(reverse_lookup_name("example.test"), "");
}

namespace {

const char* kZone = R"($ORIGIN example.test.
$TTL 300
@      IN SOA ns1.example.test. hostmaster.example.test. 2024010101 3600 900 604800 60
@      IN NS  ns1
ns1    IN A   127.0.0.1
www    IN A   192.0.2.10
www    IN AAAA 2001:db8::10
alias  IN CNAME www
@      IN MX  10 mail.example.test.
txt    IN TXT "v=spf1 -all" "hello world"
utf    IN TXT "caf\195\169" "\255"
esc    IN TXT "say \"hi\"\\" "tab\009"
xn--bcher-kva IN A 192.0.2.77
@      IN CAA 0 issue "ca.test"
crit   IN CAA 128 issuewild ";"
hosts  IN A   192.0.2.50
)";

const char* kReverseZone = R"($ORIGIN 2.0.192.in-addr.arpa.
$TTL 600
@   IN SOA ns1.example.test. hostmaster.example.test. 1 3600 900 604800 60
@   IN NS  ns1.example.test.
10  IN PTR www.example.test.
)";

// The hosts file names one host differently from the zone.
const char* kHosts = "127.0.0.1 localhost\n198.51.100.7 printer.lan\n198.51.100.50 hosts.example.test\n";

class Dns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testkit::can_use_netns()) return;
    ns = new testkit::NetNs("vx-dns");
    dir = testkit::make_temp_dir("vx-dns");
    // Answers of about 800 bytes (more than plain DNS carries over UDP, less
    // than the advertised EDNS size) and of about 2,300 bytes (more than both).
    std::string long_answers;
    for (int i = 0; i < 10; ++i)
      long_answers += fmt::format("mid IN TXT \"{:02}{}\"\n", i, std::string(60, 'm'));
    for (int i = 0; i < 20; ++i)
      long_answers += fmt::format("big IN TXT \"{:02}{}\"\n", i, std::string(98, 'b'));
    std::ofstream(dir + "/example.test.zone") << kZone << long_answers;
    std::ofstream(dir + "/rev.zone") << kReverseZone;
    std::ofstream(dir + "/nsd.conf") << "server:\n  ip-address: 127.0.0.1\n  port: 53\n  username: \"\"\n"
                                     << "  chroot: \"\"\n  zonesdir: \"" << dir << "\"\n  pidfile: \"" << dir
                                     << "/nsd.pid\"\n  database: \"\"\n  zonelistfile: \"" << dir
                                     << "/zone.list\"\n  xfrdfile: \"" << dir
                                     << "/xfrd.state\"\n  logfile: \"" << dir
                                     << "/nsd.log\"\n  server-count: 1\n"
                                     << "remote-control:\n  control-enable: no\n"
                                     << "zone:\n  name: example.test\n  zonefile: example.test.zone\n"
                                     << "zone:\n  name: 2.0.192.in-addr.arpa\n  zonefile: rev.zone\n";
    // The namespace's own system configuration: this server, a search domain.
    etc = "/etc/netns/" + ns->name();
    fs::create_directories(etc);
    std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.1\nsearch example.test\n";
    std::ofstream(etc + "/hosts") << kHosts;
    ns->must("ip link set lo up");
    nsd = testkit::start({"ip", "netns", "exec", ns->name(), "nsd", "-d", "-c", dir + "/nsd.conf"}).release();
    ASSERT_TRUE(nsd);
    // Ready once its zones are loaded and its server is up.
    testkit::eventually([] {
      std::ifstream log(dir + "/nsd.log");
      std::string all((std::istreambuf_iterator<char>(log)), {});
      return all.find("nsd started") != std::string::npos;
    });
    host = new testkit::CmdHost(ns->exec_prefix());
  }
  static void TearDownTestSuite() {
    delete host;
    if (nsd) nsd->kill_and_reap();
    delete nsd;
    delete ns;
    if (!etc.empty()) fs::remove_all(etc);
    if (!dir.empty()) fs::remove_all(dir);
  }
  void SetUp() override {
    if (!ns) GTEST_SKIP() << "needs root for network namespaces";
  }
  static Answer lookup(const std::string& h, const std::string& record, Json server = nullptr) {
    return host->call("dns_lookup", Json{{"host", h}, {"record", record}, {"server", server}});
  }
  static Json values(const Answer& a) {
    Json out = Json::array();
    for (const auto& r : a.value["records"]) out.push_back(r["value"]);
    return out;
  }
  static inline testkit::NetNs* ns = nullptr;
  static inline testkit::CmdHost* host = nullptr;
  static inline Child* nsd = nullptr;
  static inline std::string dir, etc;
};

}  // namespace

TEST_F(Dns, EveryFormattedType) {
  struct Row {
    const char* host;
    const char* record;
    Json want;
  } rows[] = {
      {"www.example.test", "A", {"192.0.2.10"}},
      {"www.example.test", "aaaa", {"2001:db8::10"}},
      {"alias.example.test", "CNAME", {"www.example.test."}},
      {"example.test", "NS", {"ns1.example.test."}},
      {"example.test", "mx", {"10 mail.example.test."}},
      {"example.test", "SOA", {"ns1.example.test. hostmaster.example.test. 2024010101 3600 900 604800 60"}},
      // Each string apart, quoted as a zone file writes it.
      {"txt.example.test", "TXT", {R"("v=spf1 -all" "hello world")"}},
      {"utf.example.test", "TXT", {"\"caf\xC3\xA9\" \"\xEF\xBF\xBD\""}},
      {"esc.example.test", "TXT", {R"("say \"hi\"\\" "tab\009")"}},
      // An international name is asked for in its wire form.
      {"bücher.example.test", "A", {"192.0.2.77"}},
      {"BÜCHER.example.test.", "A", {"192.0.2.77"}},
      {"example.test", "CAA", {"0 issue \"ca.test\""}},
      {"crit.example.test", "CAA", {"128 issuewild \";\""}},
      {"10.2.0.192.in-addr.arpa.", "PTR", {"www.example.test."}},
      {"192.0.2.10", "reverse", {"www.example.test."}},
  };
  for (const auto& r : rows) {
    Answer a = lookup(r.host, r.record, "127.0.0.1");
    ASSERT_TRUE(a.ok) << r.host << " " << r.record << ": " << a.error;
    EXPECT_EQ(values(a), r.want) << r.host << " " << r.record;
  }
}

TEST_F(Dns, RecordShapeAndResolverLabels) {
  Answer a = lookup(" www.example.test ", "A", " 127.0.0.1 ");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(dump_json(a.value["records"]),
            R"([{"name":"www.example.test.","rtype":"A","ttl":300,"value":"192.0.2.10"}])");
  EXPECT_TRUE(a.value["queryMs"].is_number_float());
  EXPECT_EQ(a.value["resolver"], "127.0.0.1:53 (UDP)");

  Answer sys = lookup("www.example.test", "A", "   ");
  ASSERT_TRUE(sys.ok) << sys.error;
  EXPECT_EQ(sys.value["resolver"], "system");
  // The system configuration brings the search domain and the hosts file.
  EXPECT_EQ(values(lookup("www", "A")), Json{"192.0.2.10"});
  EXPECT_EQ(values(lookup("printer.lan", "A")), Json{"198.51.100.7"});
  // An alias chain comes back whole.
  Answer chain = lookup("alias.example.test", "A", "127.0.0.1");
  ASSERT_TRUE(chain.ok) << chain.error;
  EXPECT_EQ(values(chain), (Json{"www.example.test.", "192.0.2.10"}));
}

// The system configuration is kept between lookups and read again when
// either file changes (rewritten in place: the namespace's files are bind
// mounts).
TEST_F(Dns, SystemFilesReloadWhenChanged) {
  EXPECT_EQ(values(lookup("printer.lan", "A")), Json{"198.51.100.7"});
  EXPECT_EQ(values(lookup("www", "A")), Json{"192.0.2.10"});
  std::ofstream(etc + "/hosts")
      << "127.0.0.1 localhost\n198.51.100.9 printer.lan\n198.51.100.8 scanner.lan\n";
  std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.1\nsearch other.test\n";
  EXPECT_EQ(values(lookup("printer.lan", "A")), Json{"198.51.100.9"});
  EXPECT_EQ(values(lookup("SCANNER.lan", "A")), Json{"198.51.100.8"});
  EXPECT_FALSE(lookup("www", "A").ok);
  std::ofstream(etc + "/resolv.conf") << "# no servers\n";
  EXPECT_EQ(lookup("www.example.test", "A").error, "No name servers in the system DNS configuration");
  // Back as it was for the other tests of this process.
  std::ofstream(etc + "/hosts") << kHosts;
  std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.1\nsearch example.test\n";
  EXPECT_EQ(values(lookup("www", "A")), Json{"192.0.2.10"});
}

TEST_F(Dns, Errors) {
  struct Row {
    const char* host;
    const char* record;
    Json server;
    std::string want;
  } rows[] = {
      {"   ", "BOGUS", nullptr, "Enter a hostname or IP to look up"},
      {"www.example.test", "A", " not-an-ip", "Invalid nameserver address:  not-an-ip"},
      {"www.example.test", "reverse", nullptr, "REVERSE lookup needs a valid IP address"},
      {"www.example.test", "srv", nullptr, "Unsupported record type: SRV"},
      {"www.example.test", " A", nullptr, "Unsupported record type:  A"},
      {"bü b.example.test", "A", "127.0.0.1", "'bü b.example.test' is not a valid international domain name"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(lookup(r.host, r.record, r.server).error, r.want) << r.host << r.record;
  // Failures of the lookup itself carry the resolver's text.
  Answer none = lookup("missing.example.test", "A", "127.0.0.1");
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.error.find("missing.example.test"), std::string::npos) << none.error;
  // An international name's errors name it as it was typed.
  EXPECT_EQ(lookup("nüx.example.test", "A", "127.0.0.1").error,
            "no records found for nüx.example.test A (NXDOMAIN)");
  Answer empty = lookup("www.example.test", "MX", "127.0.0.1");
  EXPECT_FALSE(empty.ok);
  Answer refused = lookup("www.example.test", "A", "127.0.0.2");  // nothing listens there
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.error.empty());
}

// A chosen server is the only source: no hosts file, no made-up TTL.
TEST_F(Dns, ChosenServerIsTheOnlySource) {
  Answer chosen = lookup("hosts.example.test", "A", "127.0.0.1");
  ASSERT_TRUE(chosen.ok) << chosen.error;
  EXPECT_EQ(dump_json(chosen.value["records"]),
            R"([{"name":"hosts.example.test.","rtype":"A","ttl":300,"value":"192.0.2.50"}])");
  EXPECT_FALSE(lookup("localhost", "A", "127.0.0.1").ok);  // not in the server's zones
  // The system configuration still reads the hosts file first; its answers
  // carry no TTL, since no server sent one.
  Answer local = lookup("hosts.example.test", "A");
  ASSERT_TRUE(local.ok) << local.error;
  EXPECT_EQ(dump_json(local.value["records"]),
            R"([{"name":"hosts.example.test.","rtype":"A","ttl":null,"value":"198.51.100.50"}])");
}

// EDNS carries a longer answer over UDP; a truncated one is asked again over TCP.
TEST_F(Dns, LongAnswers) {
  Answer mid = lookup("mid.example.test", "TXT", "127.0.0.1");
  ASSERT_TRUE(mid.ok) << mid.error;
  EXPECT_EQ(mid.value["records"].size(), 10u);
  EXPECT_EQ(mid.value["resolver"], "127.0.0.1:53 (UDP)");
  std::string last_value = "\"19";
  last_value.append(98, 'b') += '"';
  for (Json server : {Json("127.0.0.1"), Json(nullptr)}) {
    Answer big = lookup("big.example.test", "TXT", server);
    ASSERT_TRUE(big.ok) << big.error;
    ASSERT_EQ(big.value["records"].size(), 20u);
    EXPECT_EQ(big.value["records"][19]["value"], last_value);
    EXPECT_EQ(big.value["resolver"], server.is_null() ? "system" : "127.0.0.1:53 (TCP)");
  }
}

// Forged replies (wrong id, another source port, another question, noise)
// are passed over; the right answer that follows them is taken.
TEST_F(Dns, ForgedRepliesAreIgnored) {
  std::vector<std::string> argv = ns->exec_prefix();
  argv.insert(argv.end(), {"/usr/bin/python3", testkit::source_path("src/dns/tests/spoof_server.py")});
  auto spoof = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Inherit, {}});
  ASSERT_TRUE(spoof);
  ASSERT_TRUE(
      testkit::eventually([] { return ns->run("ss -lun | grep -q 127.0.0.14:53").exit_code() == 0; }, 30s));

  struct Row {
    const char* server;
    std::string want;  // a value, or the start of the error text
  } rows[] = {
      {"127.0.0.11", "192.0.2.1"},  // wrong id first
      {"127.0.0.12", "192.0.2.1"},  // from port 5353 first
      {"127.0.0.13", "192.0.2.1"},  // another question and noise first
      {"127.0.0.14", "The DNS server 127.0.0.14 did not answer within 10 s ("},  // noise only
  };
  std::vector<std::uint64_t> ids;
  for (const auto& r : rows)
    ids.push_back(
        host->send("dns_lookup", Json{{"host", "spoof.test"}, {"record", "A"}, {"server", r.server}}));
  // The system configuration's server gets the same checks.
  std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.11\n";
  Answer sys = lookup("spoof.test", "A");
  std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.1\nsearch example.test\n";
  ASSERT_TRUE(sys.ok) << sys.error;
  EXPECT_EQ(values(sys), Json{"192.0.2.1"});
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Answer a = host->wait_answer(ids[i], 30s);
    if (rows[i].want.rfind("The", 0) == 0) {
      EXPECT_EQ(a.error.substr(0, rows[i].want.size()), rows[i].want) << rows[i].server;
    } else {
      ASSERT_TRUE(a.ok) << rows[i].server << ": " << a.error;
      EXPECT_EQ(values(a), Json{rows[i].want}) << rows[i].server;
    }
  }
  spoof->kill_and_reap();
}

// A hosts file of block-list size, just changed, is parsed off the lookup
// loop: a question to a chosen server answers while the parse runs, and
// names of the file answer once it is done.
TEST_F(Dns, LargeHostsFileParsedOffTheLoop) {
  std::string big = kHosts;
  for (int i = 0; i < 150'000; ++i)
    fmt::format_to(std::back_inserter(big), "0.0.0.0 blocked{}.ads.vx-test\n", i);
  big += "127.0.0.60 late.vx-test\n";
  std::ofstream(etc + "/hosts") << big;
  auto needs_file =
      host->send("dns_lookup", Json{{"host", "late.vx-test"}, {"record", "A"}, {"server", nullptr}});
  auto to_server =
      host->send("dns_lookup", Json{{"host", "www.example.test"}, {"record", "A"}, {"server", "127.0.0.1"}});
  Answer chosen = host->wait_answer(to_server, 30s);
  ASSERT_TRUE(chosen.ok) << chosen.error;
  Answer local = host->wait_answer(needs_file, 30s);
  ASSERT_TRUE(local.ok) << local.error;
  EXPECT_EQ(values(local), Json{"127.0.0.60"});
  // Asked second, answered first, while the file's question waited for the
  // parse: a parse on the loop would have held both until it ended.
  EXPECT_LT(host->answered_as(to_server), host->answered_as(needs_file));
  // From the parsed file, well before the scan's 10 s lookup limit.
  auto t0 = std::chrono::steady_clock::now();
  Answer scan = host->call("port_scan", Json{{"target", "late.vx-test"}, {"ports", {9}}, {"timeoutMs", 100}});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  ASSERT_TRUE(scan.ok) << scan.error;
  EXPECT_EQ(scan.value[0]["state"], "closed");
  std::ofstream(etc + "/hosts") << kHosts;
}

// Hundreds of questions past the socket cap to a name server that never
// answers, short names under three search domains, and answers cut short
// whose TCP retry never answers: a name of the hosts file still answers at
// once, and each question ends by the one limit of its call, counted from
// when it was asked, whichever names, retries and lines it went through.
TEST(DnsSilentServer, LimitsHoldUnderLoad) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::SilentResolverNs ns("vx-dns-silent");
  ASSERT_TRUE(ns.ready());
  std::ofstream("/etc/netns/" + ns.ns().name() + "/resolv.conf")
      << "nameserver 127.0.0.1\noptions timeout:30 attempts:2\nsearch a.vx-test b.vx-test c.vx-test\n";
  std::vector<std::string> argv = ns.exec_prefix();
  argv.insert(argv.end(), {"/usr/bin/python3", testkit::source_path("src/dns/tests/truncating_server.py")});
  auto truncating = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Inherit, {}});
  ASSERT_TRUE(truncating);
  ASSERT_TRUE(testkit::eventually(
      [&] { return ns.ns().run("ss -ltn | grep -q 127.0.0.2:53").exit_code() == 0; }, 30s));
  testkit::CmdHost host(ns.exec_prefix());
  using Clock = std::chrono::steady_clock;
  struct Sent {
    std::uint64_t id;
    Clock::time_point at;
    std::string want;  // the error, or the start of it
  };
  std::vector<Sent> sent;
  auto send = [&](std::string name, Json server, std::string want) {
    Json args{{"host", std::move(name)}, {"record", "A"}, {"server", std::move(server)}};
    auto at = Clock::now();
    sent.push_back({host.send("dns_lookup", args), at, std::move(want)});
  };
  const std::string silent = "The DNS server 127.0.0.1 did not answer within 10 s";
  for (int i = 0; i < 3; ++i) send(fmt::format("short{}", i), nullptr, silent);
  for (int i = 0; i < 100; ++i)
    send(fmt::format("big{}.vx-test", i), "127.0.0.2",
         "The answer of the DNS server 127.0.0.2 was too long for UDP, and asking again over TCP failed: ");
  for (int i = 0; i < 600; ++i) send(fmt::format("stuck{}.vx-test", i), nullptr, silent);

  // Well before the 10 s the stuck questions wait for.
  auto t0 = Clock::now();
  Answer known =
      host.call("dns_lookup", Json{{"host", testkit::SilentResolverNs::kHostsName}, {"record", "A"}}, 30s);
  EXPECT_LT(Clock::now() - t0, 5s);
  ASSERT_TRUE(known.ok) << known.error;
  EXPECT_EQ(known.value["records"][0]["value"], "127.0.0.1");

  for (const auto& s : sent) {
    Answer a = host.wait_answer(s.id, 60s);
    auto took = Clock::now() - s.at;
    EXPECT_EQ(a.error.substr(0, s.want.size()), s.want) << "question " << s.id;
    // The call's limit (10 s) and a margin for a loaded machine, short of a
    // second limit: several names or a retry must not add their own.
    EXPECT_LT(took, 15s) << "question " << s.id;
    if (s.want == silent) {
      EXPECT_GE(took, 9500ms) << "question " << s.id;
    }
  }

  for (int i = 0; i < 70; ++i)
    (void)host.send("dns_lookup", Json{{"host", fmt::format("late{}.vx-test", i)}, {"record", "A"}});
  // Quitting gives the late questions up, well before their 10 s limit.
  t0 = Clock::now();
  EXPECT_EQ(host.close_and_wait(30s), 0);
  EXPECT_LT(Clock::now() - t0, 5s);
  truncating->kill_and_reap();
}

// Past the sockets in flight, questions wait in a bounded line; one more
// is refused at once, and the line still ends by each question's limit.
TEST(DnsExchange, LineBeyondTheCapIsRefusedAtOnce) {
  // A server on loopback that never answers.
  UniqueFd silent(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(silent.get(), reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::getsockname(silent.get(), reinterpret_cast<sockaddr*>(&at), &len), 0);
  const unsigned char loopback[4] = {127, 0, 0, 1};
  const NameServer server = name_server_from_bytes(AF_INET, loopback, ntohs(at.sin_port));
  ExchangeSettings settings;
  settings.timeout = 3s;
  settings.attempts = 1;

  struct Tally {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> errors;
    int done = 0;
    int ended_before_refusal = -1;
  } tally;
  constexpr int kQuestions = 512 + 8192 + 1;
  tally.errors.resize(kQuestions);
  std::promise<std::string> last;
  auto t0 = std::chrono::steady_clock::now();
  LookupLoop::get().post([&] {
    ldns_rdf* name = ldns_dname_new_frm_str("stuck.vx-test.");
    for (int i = 0; i < kQuestions; ++i)
      dns_exchange({server}, name, LDNS_RR_TYPE_A, settings, t0, [&, i](Result<ExchangeAnswer> r) {
        std::string why = r ? "answered" : r.error().text;
        if (i == kQuestions - 1) last.set_value(why);
        std::lock_guard lk(tally.mu);
        if (i == kQuestions - 1) tally.ended_before_refusal = tally.done;
        tally.errors[static_cast<std::size_t>(i)] = std::move(why);
        ++tally.done;
        tally.cv.notify_all();
      });
    ldns_rdf_deep_free(name);
  });
  auto refused = last.get_future();
  ASSERT_EQ(refused.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(refused.get(),
            "Too many DNS questions at once (8704 waiting for an answer): try again when some have answered");
  std::unique_lock lk(tally.mu);
  ASSERT_TRUE(tally.cv.wait_for(lk, 60s, [&] { return tally.done == kQuestions; }));
  // Refused before any question had ended at its limit.
  EXPECT_EQ(tally.ended_before_refusal, 0);
  // The line ends by each question's limit, not a second limit once a socket frees.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2 * settings.timeout);
  for (std::size_t i = 0; i + 1 < kQuestions; ++i)
    ASSERT_EQ(tally.errors[i].rfind("The DNS server 127.0.0.1 did not answer within 3 s", 0), 0u)
        << tally.errors[i];
}

// The loop never answers a caller itself: a caller that does not take its
// answer stalls no other lookup.
TEST(DnsDispatch, AStalledCallerStallsNoLookup) {
  testkit::Harness h(register_dns_commands);
  std::promise<void> reached, release;
  auto released = release.get_future().share();
  h.call_async("dns_lookup", R"({"host":"  ","record":"A","server":null})", [&, released](Answer) {
    reached.set_value();
    released.wait();
  });
  reached.get_future().wait();
  Answer a = h.call("dns_lookup", R"({"host":" ","record":"A","server":null})", 30s);
  release.set_value();
  EXPECT_EQ(a.error, "Enter a hostname or IP to look up");
}

// An argument of megabytes comes back in an error as its first hundred
// characters and "…", never whole.
TEST(DnsLongInput, ErrorsQuoteAShortPrefix) {
  testkit::Harness h(register_dns_commands);
  const std::string big(4 << 20, 'a');
  const std::string prefix = std::string(100, 'a') + "\u2026";
  struct Row {
    Json args;
    std::string want;
  } rows[] = {
      {{{"host", big}, {"record", "A"}, {"server", "127.0.0.1"}}, "Invalid domain name: " + prefix},
      {{{"host", "x.test"}, {"record", "A"}, {"server", big}}, "Invalid nameserver address: " + prefix},
      {{{"host", "x.test"}, {"record", big}, {"server", "127.0.0.1"}},
       "Unsupported record type: " + std::string(100, 'A') + "\u2026"},
  };
  for (const auto& r : rows) {
    std::string error = h.call_json("dns_lookup", r.args).error;
    ASSERT_LT(error.size(), 300u) << error.substr(0, 300);
    EXPECT_EQ(error, r.want);
  }
}

// A command host whose descriptors run out at any point of its first
// lookup answers it with the reason, within the call's limit.
TEST(DnsDescriptors, FirstLookupWithoutDescriptorsIsAnswered) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-dns-fds");
  ns.must("ip link set lo up");
  for (int limit = 5; limit <= 14; ++limit) {
    auto prefix = ns.exec_prefix();
    prefix.insert(prefix.end(), {"prlimit", fmt::format("--nofile={}", limit), "--"});
    testkit::CmdHost host(prefix);
    auto t0 = std::chrono::steady_clock::now();
    // Nothing listens there: with descriptors enough, refused at once.
    Answer a = host.call("dns_lookup",
                         Json{{"host", "www.example.test"}, {"record", "A"}, {"server", "127.0.0.1"}}, 60s);
    // The call's 10 s limit, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s) << limit;
    EXPECT_FALSE(a.ok) << limit;
    EXPECT_NE(a.error, "<test: no answer in time>") << limit;
    EXPECT_FALSE(a.error.empty()) << limit;
  }
}

TEST(DnsSearchNames, TheCLibraryOrder) {
  ResolverOptions plain;
  ResolverOptions ndots2;
  ndots2.ndots = 2;
  ResolverOptions ndots0;
  ndots0.ndots = 0;
  ResolverOptions no_tld;
  no_tld.no_tld_query = true;
  const std::vector<std::string> two = {"a.test", "b.test"};
  struct Row {
    const char* name;
    std::vector<std::string> search;
    ResolverOptions options;
    std::vector<std::string> want;
  } rows[] = {
      {"host", two, plain, {"host.a.test", "host.b.test", "host"}},
      {"host.lan", two, plain, {"host.lan", "host.lan.a.test", "host.lan.b.test"}},
      {"host.lan", two, ndots2, {"host.lan.a.test", "host.lan.b.test", "host.lan"}},
      {"host", two, ndots0, {"host", "host.a.test", "host.b.test"}},
      {"host.lan.", two, plain, {"host.lan."}},
      {"host", {}, plain, {"host"}},
      {"host", two, no_tld, {"host.a.test", "host.b.test"}},
      {"host.lan", two, no_tld, {"host.lan", "host.lan.a.test", "host.lan.b.test"}},
      {"host", {"a.test."}, plain, {"host.a.test.", "host"}},
      // The root in the search list stands for the name as given.
      {"host", {"a.test", "."}, plain, {"host.a.test", "host."}},
  };
  for (const auto& r : rows) EXPECT_EQ(dns_search_names(r.name, r.search, r.options), r.want) << r.name;
}

// resolv.conf files against the C library's own resolver in the same
// namespace: dns_lookup asks the names and servers getaddrinfo asks (through
// getent), in its order, and ends the same way.
TEST(DnsSystemConfig, AsksAsTheCLibraryDoes) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-dns-order");
  // An IPv4 address besides loopback's, for getaddrinfo's AI_ADDRCONFIG;
  // nothing is sent through it.
  ns.must(
      "ip link set lo up && ip link add vxa type veth peer name vxb && ip addr add 192.0.2.1/24 dev vxa && "
      "ip link set vxa up && ip link set vxb up");
  const std::string etc = "/etc/netns/" + ns.name();
  fs::create_directories(etc);
  std::ofstream(etc + "/hosts") << "127.0.0.1 localhost\n";
  std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.21\n";
  const std::string dir = testkit::make_temp_dir("vx-dns-order");
  const std::string log = dir + "/asked";
  std::vector<std::string> argv = ns.exec_prefix();
  argv.insert(argv.end(), {"/usr/bin/python3", testkit::source_path("src/dns/tests/search_server.py"), log,
                           "127.0.0.21=answer", "127.0.0.22=answer", "127.0.0.23=silent", "127.0.0.24=silent",
                           "127.0.0.25=silent"});
  auto server = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Inherit, {}});
  ASSERT_TRUE(server);
  ASSERT_TRUE(
      testkit::eventually([&] { return ns.run("ss -lun | grep -q 127.0.0.25:53").exit_code() == 0; }, 30s));
  testkit::CmdHost host(ns.exec_prefix());
  auto asked = [&] {
    std::ifstream in(log);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::ofstream(log, std::ios::trunc);
    return out;
  };
  const std::string search = "search s1.vx-test s2.vx-test\n";
  struct Row {
    std::string conf, name;
    std::vector<std::string> want;
    std::string error;  // empty: answered
  } rows[] = {
      {"nameserver 127.0.0.21\n" + search,
       "no",
       {"127.0.0.21 no.s1.vx-test", "127.0.0.21 no.s2.vx-test", "127.0.0.21 no"},
       "no records found for no A (NXDOMAIN)"},
      {"nameserver 127.0.0.21\n" + search, "yes", {"127.0.0.21 yes.s1.vx-test"}, ""},
      {"nameserver 127.0.0.21\n" + search,
       "no.lan",
       {"127.0.0.21 no.lan", "127.0.0.21 no.lan.s1.vx-test", "127.0.0.21 no.lan.s2.vx-test"},
       "no records found for no.lan A (NXDOMAIN)"},
      {"nameserver 127.0.0.21\n" + search + "options ndots:2\n",
       "no.lan",
       {"127.0.0.21 no.lan.s1.vx-test", "127.0.0.21 no.lan.s2.vx-test", "127.0.0.21 no.lan"},
       "no records found for no.lan A (NXDOMAIN)"},
      {"nameserver 127.0.0.21\n" + search,
       "no.lan.",
       {"127.0.0.21 no.lan"},
       "no records found for no.lan. A (NXDOMAIN)"},
      {"nameserver 127.0.0.21\n" + search + "options no-tld-query\n",
       "no",
       {"127.0.0.21 no.s1.vx-test", "127.0.0.21 no.s2.vx-test"},
       "no records found for no.s2.vx-test A (NXDOMAIN)"},
      // A negative answer is final: the second server is not asked.
      {"nameserver 127.0.0.21\nnameserver 127.0.0.22\nsearch s1.vx-test\n",
       "no.lan",
       {"127.0.0.21 no.lan", "127.0.0.21 no.lan.s1.vx-test"},
       "no records found for no.lan A (NXDOMAIN)"},
      // A silent server, then one that answers, each attempt in turn.
      {"nameserver 127.0.0.23\nnameserver 127.0.0.21\nsearch s1.vx-test\noptions timeout:1 attempts:2\n",
       "yes.lan",
       {"127.0.0.23 yes.lan", "127.0.0.21 yes.lan"},
       ""},
      // Three servers at most; a silent search domain ends the search list,
      // and the name as given is still asked.
      {"nameserver 127.0.0.23\nnameserver 127.0.0.24\nnameserver 127.0.0.25\nnameserver 127.0.0.21\n"
       "search quiet.vx-test s2.vx-test\noptions timeout:1 attempts:1\n",
       "no",
       {"127.0.0.23 no.quiet.vx-test", "127.0.0.24 no.quiet.vx-test", "127.0.0.25 no.quiet.vx-test",
        "127.0.0.23 no", "127.0.0.24 no", "127.0.0.25 no"},
       "The DNS servers 127.0.0.23, 127.0.0.24, 127.0.0.25 did not answer within 3 s"},
      {"nameserver 127.0.0.21\nsearch quiet.vx-test s2.vx-test\noptions timeout:1 attempts:1\n",
       "no",
       {"127.0.0.21 no.quiet.vx-test", "127.0.0.21 no"},
       "no records found for no A (NXDOMAIN)"},
  };
  for (const auto& r : rows) {
    std::ofstream(etc + "/resolv.conf") << r.conf;
    asked();
    bool libc_answered = ns.run("getent ahostsv4 " + r.name, 60s).exit_code() == 0;
    auto libc = asked();
    Answer a = host.call("dns_lookup", Json{{"host", r.name}, {"record", "A"}}, 30s);
    auto ours = asked();
    EXPECT_EQ(libc, r.want) << r.conf << r.name;
    EXPECT_EQ(ours, r.want) << r.conf << r.name;
    EXPECT_EQ(libc_answered, r.error.empty()) << r.conf << r.name;
    EXPECT_EQ(a.ok ? "" : a.error, r.error) << r.conf << r.name;
  }
  server->kill_and_reap();
  fs::remove_all(etc);
  fs::remove_all(dir);
}

// What cannot be a name is refused in words and never asked; service labels,
// reverse names and a final dot still are. dnsmasq logs every question it
// gets, in a namespace of its own.
TEST(DnsNames, WhatCannotBeANameIsNeverAsked) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  const std::string dir = testkit::make_temp_dir("vx-dnsnames");
  const std::string log = dir + "/queries.log";
  testkit::NetNs ns("vx-dnsnames");
  ns.must("ip link set lo up");
  auto argv = ns.exec_prefix();
  argv.insert(argv.end(), {"dnsmasq", "-k", "-u", "root", "--pid-file=", "--no-resolv", "--no-hosts",
                           "--bind-interfaces", "--listen-address=127.0.0.1", "--log-queries",
                           "--log-facility=" + log, "--txt-record=_dmarc.example.test,v=DMARC1",
                           "--ptr-record=1.0.0.127.in-addr.arpa,loop.test", "--address=/ok.test/192.0.2.1"});
  auto dnsmasq = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(dnsmasq);
  auto logged = [&] {
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  ASSERT_TRUE(testkit::eventually([&] { return logged().find("started") != std::string::npos; }));
  testkit::CmdHost host(ns.exec_prefix());
  auto lookup = [&](const std::string& name, const std::string& record) {
    return host.call("dns_lookup", Json{{"host", name}, {"record", record}, {"server", "127.0.0.1"}});
  };
  const struct Refused {
    std::string name;
    std::string record;
  } refused[] = {
      {"exa mple.test", "A"}, {"fe80::1%eth1", "A"}, {"fe80::1%eth1", "AAAA"}, {"a..b.test", "A"},
      {"-a.test", "A"},       {"a-.test", "MX"},     {"a/b.test", "TXT"},      {"*.ok.test", "A"},
  };
  for (const auto& r : refused)
    EXPECT_EQ(lookup(r.name, r.record).error, "Invalid domain name: " + r.name) << r.name << " " << r.record;
  const struct Asked {
    std::string name;
    std::string record;
    std::string value;
  } asked[] = {
      {"_dmarc.example.test", "TXT", "\"v=DMARC1\""},
      {"1.0.0.127.in-addr.arpa.", "PTR", "loop.test."},
      {"OK.test.", "A", "192.0.2.1"},
  };
  for (const auto& r : asked) {
    Answer a = lookup(r.name, r.record);
    ASSERT_TRUE(a.ok) << r.name << ": " << a.error;
    ASSERT_FALSE(a.value["records"].empty()) << r.name;
    EXPECT_EQ(a.value["records"][0].value("value", ""), r.value) << r.name;
  }
  // The questions asked are in the log by now: the refused ones never were.
  const std::string all = logged();
  EXPECT_NE(all.find("query[TXT] _dmarc.example.test"), std::string::npos) << all;
  for (const char* never : {"exa mple", "fe80", "a..b", "-a.test", "a-.test", "a/b", "*.ok"})
    EXPECT_EQ(all.find(never), std::string::npos) << never << " was asked:\n" << all;
  EXPECT_EQ(host.close_and_wait(), 0);
  dnsmasq->kill_and_reap();
  std::filesystem::remove_all(dir);
}
