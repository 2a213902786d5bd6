#pragma once
// Decoding of LLDP and CDP advertisements into neighbour records.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/byte_reader.hpp"

namespace vx {

struct Neighbor {
  std::string protocol;  // "LLDP" or "CDP"
  std::optional<std::string> deviceId;
  std::optional<std::string> portId;
  std::optional<std::string> platform;
  std::optional<std::string> software;
  std::optional<std::uint16_t> vlan;
  std::vector<std::string> capabilities;
  std::optional<std::string> mgmtAddress;
  std::optional<std::string> portDescription;
  std::string sourceMac;
  std::optional<std::uint16_t> ttl;
};

// A whole Ethernet frame: a neighbour for LLDP or CDP, nothing otherwise.
std::optional<Neighbor> decode_frame(ByteView frame);
// The same for a frame already known to be LLDP or CDP; nothing when the
// frame is shorter than its headers.
std::optional<Neighbor> decode_lldp(ByteView frame);
std::optional<Neighbor> decode_cdp(ByteView frame);

std::string format_mac(ByteView six);
std::optional<std::string> tlv_text(ByteView value);
std::optional<std::string> decode_lldp_id(ByteView value);
enum class CapTable { Lldp, Cdp };
std::vector<std::string> capability_names(std::uint16_t mask, CapTable table);

}  // namespace vx
