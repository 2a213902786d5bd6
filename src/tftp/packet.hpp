#pragma once
// TFTP datagrams (RFC 1350): decoding and the encoders the server sends.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx {

struct TftpRequest {
  bool write = false;  // WRQ, else RRQ
  std::string filename;
  std::string mode;  // lower-cased; carried along, every transfer is octet
};
struct TftpData {
  std::uint16_t block = 0;
  std::string payload;
};
struct TftpAck {
  std::uint16_t block = 0;
};
struct TftpErrorPacket {
  std::uint16_t code = 0;
  std::string message;
};
struct TftpInvalid {};

using TftpPacket = std::variant<TftpInvalid, TftpRequest, TftpData, TftpAck, TftpErrorPacket>;

TftpPacket parse_tftp_packet(std::string_view bytes);

std::string build_tftp_ack(std::uint16_t block);
std::string build_tftp_error(std::uint16_t code, std::string_view message);
std::string build_tftp_data(std::uint16_t block, std::string_view payload);

}  // namespace vx
