/*
 * Runs the receiving side of a pull on a connected socket: it sends the request, reads the header
 * line, then the payload, and hands the payload back only if length, digest and encoding all hold.
 * The header has to come first, as its length bounds the payload read and its digest is what the
 * bytes are checked against. Any failure returns an error and drops what had arrived. The
 * descriptor is borrowed: it is left non-blocking and is not closed here.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "util/deadline.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

Result<std::string> beam_receive(int fd, const std::string& where, Clock::time_point deadline) {
  auto timed_out = [&] { return Error{fmt::format("timed out reading payload from sender at {}", where)}; };
  auto read_failed = [](int err) {
    return Error{fmt::format("failed to read payload from sender: {}", os_error_text(err)), err};
  };
  auto cut_short = [&](const std::string& why) {
    return Error{fmt::format("transfer from sender at {} was cut short: {}", where, why)};
  };
  auto not_a_share = [&] { return Error{fmt::format("sender at {} did not answer as a beam share", where)}; };

  // Every wait below is a poll with the deadline, whatever the socket was given as.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return read_failed(errno);

  for (std::size_t sent = 0; sent < kBeamRequest.size();) {
    ssize_t n = ::send(fd, kBeamRequest.data() + sent, kBeamRequest.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return read_failed(errno);
    pollfd p{fd, POLLOUT, 0};
    // Only a result of 0 is a time-out; a ready socket or an interrupted poll goes back to send,
    // which finds out which it was.
    if (::poll(&p, 1, poll_ms_until(deadline)) == 0) return timed_out();
  }

  // Reads what is there into `to` (at most `want` bytes); false at the end
  // of the stream. A reset once the share has begun reads as the end too.
  std::vector<char> buf(64 * 1024);
  auto read_some = [&](std::string& to, std::size_t want, bool begun) -> Result<bool> {
    for (;;) {
      ssize_t n = ::recv(fd, buf.data(), std::min(buf.size(), want), 0);
      if (n > 0) {
        to.append(buf.data(), static_cast<std::size_t>(n));
        return true;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      // After the header, a reset leaves the verdict to the length and digest checks, so a partial
      // payload is reported with its byte count. Before the header it is a plain read failure.
      if (begun && (errno == ECONNRESET || errno == EPIPE)) return false;
      if (errno != EAGAIN) return read_failed(errno);
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, poll_ms_until(deadline)) == 0) return timed_out();
    }
  };

  // The header line, read no further than its end.
  std::string line;
  while (line.empty() || line.back() != '\n') {
    // The header of the largest payload takes 13 + 7 + 1 + 64 + 1 = 86 bytes with its newline, so
    // a peer that sends 96 bytes without one is not a share.
    if (line.size() >= kBeamMaxHeader) return not_a_share();
    auto more = read_some(line, 1, false);
    if (!more) return more.error();
    if (!*more) return cut_short("it ended before sending the payload");
  }
  line.pop_back();
  auto header = parse_payload_header(line);
  if (!header) return not_a_share();
  // Checked before the reserve below, so the peer's number cannot ask for more memory than the
  // limit.
  if (header->length > kBeamMaxPayload)
    return Error{
        fmt::format("payload from sender exceeds maximum allowed size of {} bytes", kBeamMaxPayload)};

  // One byte past the announced length tells an over-long payload.
  std::string data;
  data.reserve(header->length);
  // For a length of 6 this asks for up to 7 bytes; with 6 in hand it asks for 1 more and expects
  // the end of the stream. The sender must therefore shut down its writing side, or the pull waits
  // until the deadline.
  while (data.size() <= header->length) {
    auto more = read_some(data, header->length + 1 - data.size(), true);
    if (!more) return more.error();
    if (!*more) break;
  }
  if (data.size() < header->length)
    return cut_short(fmt::format("{} of {} bytes arrived", data.size(), header->length));
  if (data.size() > header->length)
    return cut_short(fmt::format("more than the {} bytes announced arrived", header->length));
  if (beam_sha256_hex(data) != header->sha256)
    return Error{fmt::format("payload from sender at {} does not match its SHA-256 digest", where)};
  // Matching the digest says nothing about the encoding. The check waits for the whole payload
  // because a character may be split between two reads.
  if (auto why = utf8_error(data)) return Error{fmt::format("invalid UTF-8 payload received: {}", *why)};
  return data;
}

}  // namespace vx
