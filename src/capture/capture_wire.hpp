#pragma once
// What vextorin-capture writes on its standard output: records of
// [kind: 1 byte][length: 4 bytes big-endian][payload].
#include <cstdint>

namespace vx::capture_wire {

constexpr char kListening = 'L';  // payload: interface name (dhcp: DISCOVER sent; scan: scan started)
constexpr char kDatagram = 'D';   // dhcp: sender IPv4 (4 bytes) + one BOOTP reply
constexpr char kFrame = 'F';      // payload: one whole Ethernet frame
constexpr char kError = 'E';      // payload: "<errno>\t<text>", errno 0 when unknown
constexpr std::uint32_t kMaxPayload = 1 << 18;

}  // namespace vx::capture_wire
