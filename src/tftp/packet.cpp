/*
 * Converts between TFTP datagrams and the structs of TftpPacket, keeping no state between calls.
 * The parser reads the two-byte opcode first and then the fields that opcode needs; a missing
 * number or an unknown opcode yields TftpInvalid instead of an error. The builders write the same
 * layout back through put_u16.
 */
#include "tftp/packet.hpp"

#include "util/byte_reader.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

// High byte first, as TFTP numbers travel: block 258 goes out as bytes 1 and 2.
void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

}  // namespace

TftpPacket parse_tftp_packet(std::string_view bytes) {
  ByteReader c(bytes);
  std::uint16_t op = 0;
  if (!c.u16(op)) return TftpInvalid{};
  switch (op) {
    case 1:
    case 2: {
      bool found = false;
      auto name = c.until_nul(found);
      if (!found || name.empty()) return TftpInvalid{};
      bool mode_end = false;
      auto mode = c.until_nul(mode_end);  // options after it are ignored
      if (!is_valid_utf8(name) || !is_valid_utf8(mode)) return TftpInvalid{};
      return TftpRequest{op == 2, std::string(name), to_lower_ascii(mode)};
    }
    case 3: {
      std::uint16_t block = 0;
      if (!c.u16(block)) return TftpInvalid{};
      // An empty payload is valid: it ends a transfer whose size is an exact multiple of the block
      // size.
      return TftpData{block, std::string(c.rest())};
    }
    case 4: {
      std::uint16_t block = 0;
      if (!c.u16(block)) return TftpInvalid{};
      return TftpAck{block};
    }
    case 5: {
      std::uint16_t code = 0;
      if (!c.u16(code)) return TftpInvalid{};
      bool found = false;
      // `found` is not consulted, so a message lacking its NUL does not invalidate the packet, and
      // bad UTF-8 is sanitized rather than refused as in a request.
      return TftpErrorPacket{code, sanitize_utf8(c.until_nul(found))};
    }
    default:
      return TftpInvalid{};
  }
}

std::string build_tftp_ack(std::uint16_t block) {
  std::string out;
  put_u16(out, 4);
  put_u16(out, block);
  return out;
}

std::string build_tftp_error(std::uint16_t code, std::string_view message) {
  std::string out;
  put_u16(out, 5);
  put_u16(out, code);
  out.append(message);
  out.push_back('\0');
  return out;
}

std::string build_tftp_data(std::uint16_t block, std::string_view payload) {
  std::string out;
  // Two bytes of opcode and two of block number precede the payload, so 512 bytes make a 516-byte
  // datagram.
  out.reserve(4 + payload.size());
  put_u16(out, 3);
  put_u16(out, block);
  out.append(payload);
  return out;
}

}  // namespace vx
