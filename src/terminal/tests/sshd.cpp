/*
 * Runs a real OpenSSH server for tests, with a temporary local account as the one login it admits.
 * The constructor prepares the folder, account, empty authorized_keys and host key before start(),
 * which writes user and host_key into the configuration and launches the daemon. A new host key
 * means stop() and start() again, with port, account and log file kept. Keys, configuration and
 * log share one folder, which the destructor removes last.
 */
#include "sshd.hpp"

#include "account.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

namespace vx::testkit {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The port stays zero from the initialisation, so bind lets the kernel pick an unused one and
// getsockname reads back which. The socket is closed so that sshd can bind the number itself.
std::uint16_t free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

bool port_open(std::uint16_t port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

}  // namespace

TestSshd::TestSshd() {
  dir = make_temp_dir("vx-sshd");
  ::chmod(dir.c_str(), 0755);
  user = "vxs" + std::to_string(::getpid());
  // An account that already exists under this name is used as it is. With -M useradd creates no
  // home, as the folder is already there.
  must("id -u " + user + " >/dev/null 2>&1 || useradd -M -d " + dir + " -s /bin/sh " + user);
  must("echo '" + user + ":" + password + "' | chpasswd");
  must("mkdir -p /run/sshd");
  std::ofstream(dir + "/authorized_keys").close();
  host_key = make_key("host", "-t ed25519");
  start();
}

TestSshd::~TestSshd() {
  stop();
  kill_account_processes(user);
  // userdel refuses while a process of the account is still running, so it is tried up to 50
  // times, 20 ms apart.
  for (int i = 0; i < 50 && !sh("userdel " + user).success(); ++i) std::this_thread::sleep_for(20ms);
  fs::remove_all(dir);
}

std::string TestSshd::make_key(const std::string& name, const std::string& args) {
  std::string path = dir + "/" + name;
  // ssh-keygen asks before it overwrites a key, so an older pair of this name goes first.
  fs::remove(path);
  fs::remove(path + ".pub");
  must("ssh-keygen -q " + args + " -C '' -f " + path + " </dev/null");
  return path;
}

void TestSshd::authorize(const std::string& line) {
  std::ofstream(dir + "/authorized_keys", std::ios::app) << line << "\n";
}

void TestSshd::start() {
  // Picked once: a restart must return on the same port for a client to meet a changed key at a
  // known address.
  if (port == 0) port = free_port();
  // Each start rewrites the file whole. The temporary stream closes at the end of the statement,
  // so the text is on disk before `sshd -t` reads it.
  std::ofstream(dir + "/sshd_config")
      << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << host_key
      << "\nPidFile none\nAuthorizedKeysFile " << dir
      << "/authorized_keys\nStrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
         "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
         "PermitRootLogin no\nAllowUsers "
      << user << "\nLogLevel VERBOSE\nMaxStartups 50\n";
  // OpenSSH 9.8 and later hold back a source after failed logins (the tests
  // fail logins on purpose, many times); older releases know no such option.
  static const bool has_penalties =
      sh("/usr/sbin/sshd -t -f " + dir + "/sshd_config -o PerSourcePenalties=no 2>/dev/null").success();
  if (has_penalties) std::ofstream(dir + "/sshd_config", std::ios::app) << "PerSourcePenalties no\n";
  SpawnOptions opts;
  opts.out = Stdio::Null;
  opts.err = Stdio::Inherit;
  // The two readiness probes below are connections too: their lines must be in the
  // log before a test reads it, or a loaded machine logs them in the test's share.
  auto connections = [&] {
    std::string log = read_file(dir + "/sshd.log");
    std::size_t n = 0;
    for (auto at = log.find("Connection from "); at != std::string::npos;
         at = log.find("Connection from ", at + 1))
      ++n;
    return n;
  };
  // With -E sshd appends, so after a restart the log still holds earlier connections and the
  // probes are counted from here.
  std::size_t logged = connections();
  // -D keeps sshd in the foreground, so the child is the daemon itself and stop() can kill it.
  auto started =
      Child::spawn({"/usr/sbin/sshd", "-D", "-E", dir + "/sshd.log", "-f", dir + "/sshd_config"}, opts);
  ASSERT_TRUE(started) << "sshd: " << started.error().text;
  child_ = std::move(*started);
  for (int i = 0; i < 300 && !port_open(port); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(port_open(port)) << "sshd did not start: " << read_file(dir + "/sshd.log");
  // The last probe of the loop above and the one in the assertion each connect once: a log that
  // held 5 connections must reach 7.
  for (int i = 0; i < 1000 && connections() < logged + 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(connections(), logged + 2)
      << "sshd never logged the readiness probes: " << read_file(dir + "/sshd.log");
}

void TestSshd::stop() {
  if (child_) child_->kill_and_reap();
  child_.reset();
}

void TestSshd::change_host_key() {
  stop();
  host_key = make_key("host" + std::to_string(++key_serial_), "-t ed25519");
  start();
}

std::string TestSshd::host_fingerprint() const {
  auto r = sh("ssh-keygen -lf " + host_key + ".pub -E sha256");
  // "256 SHA256:xxxx comment (ED25519)"
  auto sp = r.out.find(' ');
  // For "256 SHA256:abc host (ED25519)" the spaces are at 3 and 14, so 10 characters from index 4
  // give "SHA256:abc".
  return r.out.substr(sp + 1, r.out.find(' ', sp + 1) - sp - 1);
}

}  // namespace vx::testkit

namespace vx::testkit {
std::string TestSshd::log() const { return read_file(dir + "/sshd.log"); }
}  // namespace vx::testkit
