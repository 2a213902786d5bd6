/*
 * Turns a typed MAC address into a Wake-on-LAN packet and sends it once as a UDP broadcast. The
 * command handler checks its arguments first, so bad input never opens a socket, then hands the
 * parsed address to magic_packet. Each failure is thrown as a CommandError; success answers null
 * and says only that the packet was sent, not that a machine woke.
 */
#include "wol/wol.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/fd.hpp"
#include "util/text.hpp"

namespace vx {

std::optional<MacAddress> parse_wol_mac(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ':' && c != '-' && c != '.' && c != ' ') digits.push_back(c);
  // Separators are dropped wherever they stand, so the grouping is not checked: "0:01A2B3C4D5E"
  // passes too. Other characters are kept and fail here or at the hex check.
  if (digits.size() != 12) return std::nullopt;
  MacAddress mac{};
  for (std::size_t i = 0; i < 6; ++i) {
    int hi = hex_value(digits[2 * i]), lo = hex_value(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return mac;
}

std::vector<std::uint8_t> magic_packet(const MacAddress& mac) {
  std::vector<std::uint8_t> p(6, 0xFF);
  for (int i = 0; i < 16; ++i) p.insert(p.end(), mac.begin(), mac.end());
  return p;
}

namespace {

Json wake_on_lan(Invocation& inv) {
  auto mac_text = command_arg_string(inv, "mac", Nul::Refused);
  auto broadcast = command_arg_optional_string(inv, "broadcast", Nul::Refused);
  auto mac = parse_wol_mac(mac_text);
  if (!mac) throw CommandError("Enter a 12-digit MAC address (e.g. 00:1A:2B:3C:4D:5E)");

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  std::string dest = broadcast ? trim(*broadcast) : std::string();
  if (!dest.empty() && inet_pton(AF_INET, dest.c_str(), &to.sin_addr) != 1)
    throw CommandError(fmt::format("Invalid broadcast address: {}", dest));

  UniqueFd s{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  sockaddr_in any{};
  any.sin_family = AF_INET;
  // Port 0 lets the kernel choose the source port. bind is skipped when socket failed, so errno
  // still belongs to the call that went wrong.
  if (s.get() < 0 || ::bind(s.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
    throw CommandError(fmt::format("Could not open UDP socket: {}", os_error_text(errno)));
  int on = 1;
  // Without this option the kernel refuses to send to a broadcast address.
  if (::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
    throw CommandError(fmt::format("Could not enable broadcast: {}", os_error_text(errno)));
  auto packet = magic_packet(*mac);
  if (::sendto(s.get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
    throw CommandError(fmt::format("Failed to send magic packet: {}", os_error_text(errno)));
  return nullptr;
}

}  // namespace

void register_wol_commands(Catalogue& c) {
  c.quick("wake_on_lan", wake_on_lan).args({arg::text("mac"), arg::opt(arg::text("broadcast"))});
}

}  // namespace vx
