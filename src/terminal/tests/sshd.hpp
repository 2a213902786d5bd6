#pragma once
// A real sshd on a free loopback port with its own host key, configuration
// and a test account made for this process (removed again at the end).
#include <cstdint>
#include <memory>
#include <string>

#include "util/child.hpp"

namespace vx::testkit {

class TestSshd {
 public:
  TestSshd();
  ~TestSshd();
  // Runs `ssh-keygen` to make a key file; returns its path.
  std::string make_key(const std::string& name, const std::string& args);
  void authorize(const std::string& public_line);
  // Restarts on the same port with a new host key.
  void change_host_key();
  // The fingerprint as `ssh-keygen -lf -E sha256` prints it.
  std::string host_fingerprint() const;
  // What sshd has logged so far (LogLevel VERBOSE: a line per connection).
  std::string log() const;

  std::string dir, user, password = "Vx-test-pw-1", host_key;
  std::uint16_t port = 0;

 private:
  void start();
  void stop();
  std::unique_ptr<Child> child_;
  int key_serial_ = 0;
};

}  // namespace vx::testkit
