#pragma once
// A network namespace whose hosts file gives each of some names two IPv4
// loopback addresses, kDropped first, and whose firewall silently drops every
// TCP segment to kDropped: the names' first address never answers and their
// second (127.0.0.1) does, in the same family, as with a server of a pool
// that is down.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/testkit_host.hpp"

namespace vx::testkit {

class FirstAddressDroppedNs {
 public:
  static constexpr const char* kDropped = "127.0.0.5";

  // `names`: separated by spaces, as a hosts file line has them.
  FirstAddressDroppedNs(const std::string& base, const std::string& names) : ns_(base) {
    etc_ = "/etc/netns/" + ns_.name();
    std::filesystem::create_directories(etc_);
    std::ofstream(etc_ + "/hosts") << kDropped << " " << names << "\n127.0.0.1 localhost " << names << "\n";
    auto r = ns_.run(std::string("ip link set lo up && nft add table inet t && "
                                 "nft add chain inet t in '{ type filter hook input priority 0; }' && "
                                 "nft add rule inet t in meta l4proto tcp ip daddr ") +
                     kDropped + " drop");
    ready_ = r.success();
    EXPECT_TRUE(ready_) << "the namespace could not be set up: " << r.out << r.err;
  }
  ~FirstAddressDroppedNs() {
    std::error_code ec;
    std::filesystem::remove_all(etc_, ec);
  }
  FirstAddressDroppedNs(const FirstAddressDroppedNs&) = delete;
  FirstAddressDroppedNs& operator=(const FirstAddressDroppedNs&) = delete;

  bool ready() const { return ready_; }
  NetNs& ns() { return ns_; }
  std::vector<std::string> exec_prefix() const { return ns_.exec_prefix(); }

 private:
  NetNs ns_;
  std::string etc_;
  bool ready_ = false;
};

}  // namespace vx::testkit
