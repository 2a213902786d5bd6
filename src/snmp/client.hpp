#pragma once
// SNMPv2c client on net-snmp's single-session API: one session and socket
// per call, 4-second wait, one retry. Errors are the texts the commands put
// after their "SNMP get failed: " / "SNMP walk failed: " prefixes.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "snmp/oid.hpp"
#include "snmp/value.hpp"
#include "util/result.hpp"

namespace vx {

using SnmpResult = std::map<Oid, SnmpValue>;

// The application's settings of this type, fixed for the commands; tests
// shorten the wait.
struct SnmpSettings {
  long timeout_us = 4'000'000;
  int retries = 1;
};

class SnmpSession {
 public:
  // Host is trimmed and must be an IP literal; errors are complete texts.
  static Result<std::unique_ptr<SnmpSession>> open(const std::string& host, const std::string& community,
                                                   const SnmpSettings& settings = {});
  ~SnmpSession();
  SnmpSession(const SnmpSession&) = delete;
  SnmpSession& operator=(const SnmpSession&) = delete;

  Result<SnmpResult> get(const std::vector<Oid>& oids);
  // Bulk walk (20 per request) with the single-GET fallback; stops once
  // `limit` entries are collected.
  Result<SnmpResult> walk(const Oid& root, std::size_t limit);

  // Datagrams the library could not decode, counted by its post-parse hook.
  struct Watch {
    unsigned undecodable = 0;
  };

 private:
  SnmpSession(void* handle, std::unique_ptr<Watch> watch) : handle_(handle), watch_(std::move(watch)) {}
  void* handle_;
  std::unique_ptr<Watch> watch_;
};

// One binding of a reply: its value, or the text of the exception it
// carries ("<oid> = noSuchObject").
struct SnmpReplyBinding {
  Oid oid;
  std::variant<SnmpValue, std::string> value;
};

// One reply datagram read the way a session reads a response: its bindings,
// or the failure text. For the fuzz target.
Result<std::vector<SnmpReplyBinding>> decode_snmp_reply(std::span<const std::uint8_t> datagram);

}  // namespace vx
