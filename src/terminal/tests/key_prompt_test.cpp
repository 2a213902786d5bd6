// An encrypted key without its passphrase must never make the program ask
// for one, whatever its standard input and terminal are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kEncrypted =
    "This private key is passphrase-protected \u2014 add its passphrase to the connection.";
const std::string kWaiting = "a line meant for the next command\n";

struct ProbeRun {
  std::string out;       // what the probe answered
  std::string terminal;  // what appeared on its terminal
  std::string unread;    // what was still waiting on standard input
};

// Runs the probe with standard input an open pipe holding a line, and, when
// `with_tty`, a pseudo-terminal as controlling terminal and standard input.
ProbeRun probe(const std::string& key, bool with_tty) {
  int in[2], out[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::write(in[1], kWaiting.data(), kWaiting.size()), static_cast<ssize_t>(kWaiting.size()));
  int master = -1, slave = -1;
  if (with_tty) {
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal unless the pty becomes it
    if (with_tty) {
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
    } else {
      ::dup2(in[0], 0);
    }
    ::dup2(out[1], 1);
    ::execl(VX_KEY_PROBE, VX_KEY_PROBE, key.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  if (slave >= 0) ::close(slave);
  ProbeRun r;
  char buf[512];
  bool answered = false;
  for (bool done = false; !done;) {
    pollfd p[2] = {{out[0], POLLIN, 0}, {master, POLLIN, 0}};
    if (::poll(p, master >= 0 ? 2 : 1, -1) < 0) break;
    if (p[0].revents) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0)
        done = true;
      else
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    if (master >= 0 && (p[1].revents & POLLIN)) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        r.terminal.append(buf, static_cast<std::size_t>(n));
        // A prompt waits for an answer: give it one so the probe ends.
        if (!answered && r.terminal.find("phrase") != std::string::npos)
          answered = ::write(master, "x\n", 2) == 2;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::fcntl(in[0], F_SETFL, O_NONBLOCK);
  ssize_t n = ::read(in[0], buf, sizeof buf);
  if (n > 0) r.unread.assign(buf, static_cast<std::size_t>(n));
  for (int fd : {in[0], in[1], out[0], master})
    if (fd >= 0) ::close(fd);
  return r;
}

}  // namespace

TEST(KeyPrompt, EncryptedKeysAnswerAtOnceWithoutAsking) {
  std::string dir = vx::testkit::make_temp_dir("vx-keyprompt");
  struct {
    const char* name;
    const char* keygen;
  } kinds[] = {
      {"pem", "-t rsa -b 2048 -m PEM"},
      {"pkcs8", "-t ecdsa -m PKCS8"},
      {"openssh", "-t ed25519"},
  };
  for (const auto& k : kinds) {
    std::string key = dir + "/" + k.name;
    vx::testkit::must(std::string("ssh-keygen -q ") + k.keygen + " -N kp-secret -C '' -f " + key);
    for (bool tty : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (tty ? " with a terminal" : " with a pipe"));
      ProbeRun r = probe(key, tty);
      EXPECT_EQ(r.out, kEncrypted);
      EXPECT_EQ(r.terminal, "");
      if (!tty) {
        EXPECT_EQ(r.unread, kWaiting);
      }
    }
  }
  fs::remove_all(dir);
}
