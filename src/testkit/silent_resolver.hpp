#pragma once
// A network namespace whose name server never answers: its resolv.conf
// names a server on the namespace's own loopback that takes every query and
// answers none (so no query leaves the box), and its hosts file knows one
// name. Programs started through exec_prefix() see both.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "testkit/testkit_host.hpp"

namespace vx::testkit {

class SilentResolverNs {
 public:
  // The one name the hosts file gives, as 127.0.0.1.
  static constexpr const char* kHostsName = "known.vx-test";

  explicit SilentResolverNs(const std::string& base);
  ~SilentResolverNs();
  SilentResolverNs(const SilentResolverNs&) = delete;
  SilentResolverNs& operator=(const SilentResolverNs&) = delete;

  // False (with the test failed) when the namespace or its server could not be set up.
  bool ready() const { return ready_; }
  NetNs& ns() { return ns_; }
  std::vector<std::string> exec_prefix() const { return ns_.exec_prefix(); }
  // Runs the test `name` of this test program (a DISABLED_ one, so that
  // only this run takes it) inside the namespace; whether it passed, with
  // its output as the failure's message.
  ::testing::AssertionResult run_test_inside(
      const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(90)) const;

 private:
  NetNs ns_;
  std::string etc_;
  std::unique_ptr<Child> server_;
  bool ready_ = false;
};

// A network namespace whose hosts file gives one name two loopback
// addresses, ::1 first, and whose firewall silently drops every TCP segment
// to ::1: the name's first address never answers, its second (127.0.0.1)
// does, as on a network where IPv6 is configured but blackholed.
class DroppedFirstAddressNs {
 public:
  static constexpr const char* kName = "dual.vx-test";

  explicit DroppedFirstAddressNs(const std::string& base);
  ~DroppedFirstAddressNs();
  DroppedFirstAddressNs(const DroppedFirstAddressNs&) = delete;
  DroppedFirstAddressNs& operator=(const DroppedFirstAddressNs&) = delete;

  bool ready() const { return ready_; }
  NetNs& ns() { return ns_; }
  // As SilentResolverNs::run_test_inside.
  ::testing::AssertionResult run_test_inside(
      const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(90)) const;

 private:
  NetNs ns_;
  std::string etc_;
  bool ready_ = false;
};

}  // namespace vx::testkit
