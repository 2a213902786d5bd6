#pragma once
// A small SNMPv2c agent for replies a real agent never gives.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "snmp/oid.hpp"

namespace vx::testkit {

struct FakeBinding {
  Oid oid;
  std::string value;  // encoded TLV of the value
};

struct FakeRequest {
  int pdu_type = 0;  // 0xA0 get, 0xA5 getbulk
  std::string community;
  std::vector<Oid> oids;
};

class FakeAgent {
 public:
  // Answers each request with what `reply` returns; nullopt drops it.
  using Reply = std::function<std::optional<std::vector<FakeBinding>>(const FakeRequest&)>;
  FakeAgent(const std::string& ip, int port, Reply reply);
  ~FakeAgent();
  std::vector<FakeRequest> requests() const;

  static std::string octets(const std::string& s);
  static std::string integer(long v);
  static std::string no_such_object();
  static std::string end_of_mib_view();

 private:
  void run();
  int fd_ = -1;
  Reply reply_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::vector<FakeRequest> requests_;
  std::thread thread_;
};

}  // namespace vx::testkit
