#pragma once
// STUN Binding Request and the reading of its success response (RFC 5389).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::stun {

using TxId = std::array<std::uint8_t, 12>;
using Request = std::array<std::uint8_t, 20>;

constexpr std::uint32_t kMagicCookie = 0x2112A442;

struct MappedAddress {
  int family = 0;  // AF_INET or AF_INET6
  std::array<std::uint8_t, 16> ip{};
  std::uint16_t port = 0;
  bool operator==(const MappedAddress&) const = default;
  // "203.0.113.5:4000" or "[2001:db8::1]:4000".
  std::string text() const;
};

Request binding_request(const TxId& id);

enum class Verdict {
  NotStun,     // too short or no magic cookie: cannot be matched to a request
  OtherTxId,   // a STUN message for some other (earlier) request
  NotSuccess,  // our request, but not a Binding Success Response
  Success,
};
// Classifies a datagram against the request `id`.
Verdict classify(std::string_view datagram, const TxId& id);
// The transaction id of a STUN message, if it looks like one.
std::optional<TxId> transaction_id(std::string_view datagram);

// The mapped address of a success response: XOR-MAPPED-ADDRESS wins over
// MAPPED-ADDRESS whatever their order; nullopt when neither is usable.
std::optional<MappedAddress> mapped_address(std::string_view datagram, const TxId& id);

// The text of a Binding Error Response to request `id`: its ERROR-CODE as
// "401 Unauthorized" (the reason as sent, cut to 128 bytes), or
// "error response" without a usable one; nullopt for any other message.
std::optional<std::string> error_answer(std::string_view datagram, const TxId& id);

}  // namespace vx::stun
