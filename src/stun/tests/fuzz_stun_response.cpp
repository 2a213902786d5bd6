/*
 * Feeds arbitrary bytes to the STUN parsers, under the input's own transaction id if it has one,
 * so the id check passes.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stun/stun_wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view d(reinterpret_cast<const char*>(data), size);
  vx::stun::TxId id{};
  if (auto got = vx::stun::transaction_id(d)) id = *got;
  (void)vx::stun::classify(d, id);
  if (auto m = vx::stun::mapped_address(d, id)) (void)m->text();
  (void)vx::stun::error_answer(d, id);
  return 0;
}
