/*
 * Checks the packet parser and builders against literal datagrams, then sends the out-of-memory
 * answer over a loopback socket and compares it with the encoder's output. The literals need the s
 * suffix, since a plain C string would end at its first zero byte.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "tftp/packet.hpp"
#include "tftp/transfer.hpp"
#include "util/fd.hpp"

using namespace vx;
using namespace std::string_literals;

TEST(TftpPacket, Requests) {
  // An octal escape takes at most three digits, so "\0000" is a zero byte followed by the
  // character 0, the value of tsize.
  auto p = parse_tftp_packet("\0\1boot.bin\0NetASCII\0tsize\0000\0"s);
  auto* r = std::get_if<TftpRequest>(&p);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->write);
  EXPECT_EQ(r->filename, "boot.bin");
  EXPECT_EQ(r->mode, "netascii");

  p = parse_tftp_packet("\0\2cfg\0octet"s);  // mode running to the end
  r = std::get_if<TftpRequest>(&p);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->write);
  EXPECT_EQ(r->mode, "octet");
}

TEST(TftpPacket, InvalidForms) {
  // The row with \xff\xfe is a filename that is not valid UTF-8: it makes the whole request
  // invalid, unlike such a byte in an ERROR message.
  for (const auto& bytes : {""s, "\0"s, "\0\1name"s, "\0\1\0octet\0"s, "\0\1\xff\xfe\0octet\0"s, "\0\3\0"s,
                            "\0\4\0"s, "\0\5\0"s, "\0\6\0\1"s, "\1\1a\0b\0"s}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_TRUE(std::holds_alternative<TftpInvalid>(parse_tftp_packet(bytes)));
  }
}

TEST(TftpPacket, DataAckError) {
  auto p = parse_tftp_packet("\0\3\xff\xff"s);
  auto* d = std::get_if<TftpData>(&p);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->block, 65535);
  EXPECT_EQ(d->payload, "");

  p = parse_tftp_packet("\0\4\1\2"s);
  ASSERT_TRUE(std::holds_alternative<TftpAck>(p));
  EXPECT_EQ(std::get<TftpAck>(p).block, 0x0102);

  // The stray \xff becomes U+FFFD, three bytes in UTF-8, and what follows the terminating zero is
  // ignored.
  p = parse_tftp_packet("\0\5\0\1no \xff\0junk"s);
  auto* e = std::get_if<TftpErrorPacket>(&p);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 1);
  EXPECT_EQ(e->message, "no \xEF\xBF\xBD");
}

TEST(TftpPacket, Builders) {
  // Block numbers go high byte first: 258 is 1 * 256 + 2.
  EXPECT_EQ(build_tftp_ack(258), "\0\4\1\2"s);
  EXPECT_EQ(build_tftp_error(4, "illegal TFTP operation"), "\0\5\0\4illegal TFTP operation\0"s);
  EXPECT_EQ(build_tftp_data(1, "ab"), "\0\3\0\1ab"s);
}

TEST(TftpPacket, OutOfMemoryAnswerIsErrorThree) {
  // Built without the encoder: it must still be the datagram the encoder makes.
  UniqueFd rx(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(rx.get(), reinterpret_cast<sockaddr*>(&addr), len), 0);
  // The port was bound as 0, so the kernel chose one; the peer needs the real number.
  ASSERT_EQ(::getsockname(rx.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  TftpPeer peer;
  std::memcpy(&peer.addr, &addr, sizeof addr);
  peer.len = len;
  // The socket is already bound, so the datagram queues there until the poll.
  send_tftp_out_of_memory(peer);
  pollfd pfd{rx.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&pfd, 1, 10000), 1);
  char buf[64];
  ssize_t got = ::recv(rx.get(), buf, sizeof buf, 0);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(got)), build_tftp_error(3, "allocation exceeded"));
}
