/*
 * Drives the HTTPS client without an outside server: requests refused early, loopback ports that
 * refuse or stay silent, missing certificate stores, and redirect targets. Failures are told apart
 * by the kind https_failure reads from the error and, where it matters, by the errno or the exact
 * text. The port helpers leave their socket in a holder owned by the test, which must live until
 * the request is over. Deadlines and phases are handed over by pointer and must live as long.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "util/fd.hpp"
#include "util/https.hpp"

using namespace vx;

namespace {

// A loopback port with nothing listening: bound, never listened on.
std::uint16_t closed_port(UniqueFd& holder) {
  // Kept open by the caller's holder: closing it would free the port for another process, which
  // might listen there.
  holder = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The zeroed address asks for port 0, so the kernel picks a free one and getsockname writes it
  // back into the same struct. A failed socket() is caught here too, as bind then fails on its
  // descriptor.
  if (::bind(holder.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(holder.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  return ntohs(a.sin_port);
}

// A loopback port that takes connections (the kernel's backlog) and never
// answers: the client gets as far as its TLS set-up.
std::uint16_t silent_port(UniqueFd& holder) {
  std::uint16_t port = closed_port(holder);
  // 0 means failure in both helpers, so a failed bind is passed on without trying to listen.
  return port && ::listen(holder.get(), 4) == 0 ? port : 0;
}

// The exact message for a store that cannot be read, shared by the tests of a named file and of
// the system's default.
std::string store_text(const std::string& file) {
  return "The certificate store " + file + " is missing or unreadable: install the ca-certificates package";
}

}  // namespace

TEST(Https, RefusedBeforeAnyTraffic) {
  // A budget of zero has run out before the request starts, so an otherwise acceptable URL must
  // end as TimedOut.
  Deadline passed(std::chrono::milliseconds(0));
  struct Case {
    std::string url;
    const Deadline* deadline;
    HttpsFailure kind;
  } cases[] = {
      {"http://127.0.0.1/", nullptr, HttpsFailure::NotHttps},
      {"HTTPS://127.0.0.1/", nullptr, HttpsFailure::NotHttps},
      {"file:///etc/passwd", nullptr, HttpsFailure::NotHttps},
      {"https://127.0.0.1/", &passed, HttpsFailure::TimedOut},
      // libcurl refuses an option text this long: the refusal must end the request.
      {"https://127.0.0.1/" + std::string(9000000, 'a'), nullptr, HttpsFailure::Setup},
  };
  for (const auto& c : cases) {
    HttpsRequest r;
    r.url = c.url;
    r.max_bytes = 1024;
    r.deadline = c.deadline;
    auto res = https_get(r);
    ASSERT_FALSE(res.ok()) << c.url.substr(0, 40);
    // The URL is cut in the messages because one row is about nine million characters long.
    EXPECT_EQ(https_failure(res.error()), c.kind) << c.url.substr(0, 40) << ": " << res.error().text;
    EXPECT_FALSE(res.error().text.empty());
  }
}

// An address, and a name the client looks up itself before handing libcurl
// its addresses.
TEST(Https, RefusedConnectionCarriesTheSystemError) {
  UniqueFd holder;
  std::uint16_t port = closed_port(holder);
  ASSERT_NE(port, 0);
  for (std::string host : {"127.0.0.1", "localhost"}) {
    HttpsRequest r;
    r.url = "https://" + host + ":" + std::to_string(port) + "/";
    r.max_bytes = 1024;
    Deadline d(std::chrono::seconds(10));
    r.deadline = &d;
    HttpsPhases phases;
    r.phases = &phases;
    auto res = https_get(r);
    ASSERT_FALSE(res.ok()) << host;
    EXPECT_EQ(https_failure(res.error()), HttpsFailure::Connect) << host << ": " << res.error().text;
    // The kind names the stage that failed; the code keeps the errno beneath it.
    EXPECT_EQ(res.error().code, ECONNREFUSED) << host;
    // The phases the exchange got through, and none after.
    EXPECT_TRUE(phases.lookup_ms) << host;
    EXPECT_FALSE(phases.connect_ms || phases.tls_ms || phases.first_byte_ms) << host;
  }
}

TEST(Https, MissingCertificateStoreIsNamed) {
  UniqueFd holder;
  std::uint16_t port = silent_port(holder);
  ASSERT_NE(port, 0);
  HttpsRequest r;
  r.url = "https://127.0.0.1:" + std::to_string(port) + "/";
  r.max_bytes = 1024;
  r.ca_file = "/nonexistent/vx-test-ca.pem";
  // A client that got past the missing store would wait for a handshake reply that never comes;
  // the deadline bounds that.
  Deadline d(std::chrono::seconds(10));
  r.deadline = &d;
  auto res = https_get(r);
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(https_failure(res.error()), HttpsFailure::CertificateStore) << res.error().text;
  EXPECT_EQ(res.error().text, store_text(r.ca_file));
}

// The system's store, as on a machine without the ca-certificates package:
// its folder is hidden under an empty one in a mount namespace of a child.
TEST(Https, MissingSystemCertificateStoreIsNamed) {
  const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
  // The age must be tested before cainfo is read: older libcurl structs end before that field. It
  // is null when libcurl was built without a default file.
  if (!v || v->age < CURLVERSION_SEVENTH || !v->cainfo)
    GTEST_SKIP() << "libcurl has no default certificate file";
  const std::string store = v->cainfo;
  const std::string folder = std::filesystem::path(store).parent_path();
  UniqueFd holder;
  std::uint16_t port = silent_port(holder);
  ASSERT_NE(port, 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The mounts are changed in a child so that the test process keeps its own view. A failed
  // expectation there would not reach this process's results, so the child only sends its text
  // through the pipe.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    // The order matters. The child first gets its own mount namespace, then makes each mount in it
    // private, and only then covers the folder; otherwise the empty tmpfs could spread to the rest
    // of the machine. || stops at the first failure, so nothing is mounted when unshare fails.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
      out = "skip";
    } else {
      HttpsRequest r;
      r.url = "https://127.0.0.1:" + std::to_string(port) + "/";
      r.max_bytes = 1024;
      Deadline d(std::chrono::seconds(10));
      r.deadline = &d;
      auto res = https_get(r);
      out = res.ok() ? "answered" : res.error().text;
    }
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  // Reads until end of file, which comes only because the parent has closed its own write end
  // above.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Decided after waitpid because GTEST_SKIP returns from the test, which would leave the child
  // unreaped.
  if (got == "skip") GTEST_SKIP() << "hiding " << folder << " needs a mount namespace (root)";
  EXPECT_EQ(got, store_text(store));
}

// A Location as the web reads it: resolved against the URL it came from,
// relative forms included; anything but https refused, saying so.
TEST(Https, RedirectTargets) {
  // The path and query make the relative forms differ: "next" replaces the last segment, "../up"
  // climbs out of /ip/, and "?page=2" keeps the path but drops q=1.
  const std::string from = "https://rdap.test/ip/192.0.2.1?q=1";
  struct Row {
    std::string location;
    std::string to;  // empty when refused
    std::string refusal;
  } rows[] = {
      {"https://registry.test/rdap/ip/x", "https://registry.test/rdap/ip/x", ""},
      {"https://registry.test", "https://registry.test/", ""},
      {"https://registry.test:8443/a?b=1", "https://registry.test:8443/a?b=1", ""},
      {"/domain/x", "https://rdap.test/domain/x", ""},
      {"next", "https://rdap.test/ip/next", ""},
      {"../up", "https://rdap.test/up", ""},
      {"?page=2", "https://rdap.test/ip/192.0.2.1?page=2", ""},
      {"//other.test/p", "https://other.test/p", ""},
      {"http://registry.test/a", "", "Redirect to http://registry.test/a refused: not https"},
      {"file:///etc/shadow", "", "Redirect to file:///etc/shadow refused: not https"},
      {"ftp://registry.test/", "", "Redirect to ftp://registry.test/ refused: not https"},
      {"https://[::1/", "", "Redirect to https://[::1/ refused: not a valid URL"},
      {"https://a b/", "", "Redirect to https://a b/ refused: not a valid URL"},
      {"https://" + std::string(200, 'a') + "\x01", "",
       "Redirect to https://" + std::string(92, 'a') + "… refused: not a valid URL"},
  };
  for (const auto& r : rows) {
    auto got = https_redirect_target(from, r.location);
    if (r.to.empty()) {
      ASSERT_FALSE(got.ok()) << r.location << " -> " << got.value();
      EXPECT_EQ(https_failure(got.error()), HttpsFailure::Redirect);
      EXPECT_EQ(got.error().text, r.refusal);
    } else {
      ASSERT_TRUE(got.ok()) << r.location << ": " << got.error().text;
      EXPECT_EQ(got.value(), r.to);
    }
  }
}
