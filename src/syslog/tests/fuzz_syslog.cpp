/*
 * Runs arbitrary bytes through parsing, payload building and JSON output to provoke crashes; the
 * results are not checked.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "syslog/message_json.hpp"
#include "syslog/parse.hpp"
#include "util/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto m = vx::parse_syslog_datagram(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)vx::dump_json(vx::syslog_message_json(m));
  return 0;
}
