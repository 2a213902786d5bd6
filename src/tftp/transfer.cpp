#include "tftp/transfer.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "lib/events.hpp"
#include "tftp/packet.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }
  bool send(std::string_view bytes) const {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_;
};

// A socket on the client's family with a system-chosen port.
int transfer_socket(const TftpPeer& peer) {
  bool v6 = peer.addr.ss_family == AF_INET6;
  int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_storage local{};
  socklen_t len;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&local);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_any;
    len = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&local);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_ANY);
    len = sizeof(sockaddr_in);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), len) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Bound and connected to the client, so only its datagrams arrive.
int bind_transfer_socket(const TftpPeer& peer) {
  int fd = transfer_socket(peer);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer.addr), peer.len) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

enum class Wait { Datagram, Timeout, Failure };

// One receive with a deadline; `out` holds at most 1024 bytes.
Wait receive_until(const Socket& s, Clock::time_point deadline, std::string& out) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Wait::Timeout;
    pollfd p{s.fd(), POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left) + 1);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) continue;  // loop re-checks the deadline
    if (n < 0) return Wait::Failure;
    char buf[1024];
    ssize_t got = ::recv(s.fd(), buf, sizeof buf, MSG_DONTWAIT);
    if (got < 0) return errno == EAGAIN ? Wait::Timeout : Wait::Failure;
    out.assign(buf, static_cast<std::size_t>(got));
    return Wait::Datagram;
  }
}

struct Reporter {
  const TftpTransferInput& in;
  const char* direction;
  std::string peer = tftp_peer_text(in.peer);
  void start(std::uint64_t bytes) const { emit(bytes, "start", nullptr); }
  void done(std::uint64_t bytes) const { emit(bytes, "done", nullptr); }
  void error(std::uint64_t bytes, const std::string& text) const { emit(bytes, "error", &text); }
  void emit(std::uint64_t bytes, const char* status, const std::string* err) const {
    emit_tftp_transfer(*in.app, in.filename, direction, peer, bytes, status, err);
  }
};

// Confines the name; on rejection tells the client and the front end.
std::optional<std::string> confine(const TftpTransferInput& in, const Reporter& report) {
  auto checked = check_tftp_filename(in.filename);
  if (auto* r = std::get_if<TftpRejected>(&checked)) {
    send_tftp_error(in.peer, 2, r->text);
    report.error(0, r->text);
    return std::nullopt;
  }
  return std::get<TftpName>(checked).relative;
}

void reject_outside(const TftpTransferInput& in, const Reporter& report) {
  send_tftp_error(in.peer, 2, kTraversalRejected);
  report.error(0, kTraversalRejected);
}

}  // namespace

TftpLimits& tftp_limits() {
  static TftpLimits limits;
  return limits;
}

std::string tftp_peer_text(const TftpPeer& peer) {
  char host[INET6_ADDRSTRLEN] = {};
  if (peer.addr.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<const sockaddr_in6*>(&peer.addr);
    ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    return fmt::format("[{}]:{}", host, ntohs(a->sin6_port));
  }
  auto* a = reinterpret_cast<const sockaddr_in*>(&peer.addr);
  ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
  return fmt::format("{}:{}", host, ntohs(a->sin_port));
}

void send_tftp_error(const TftpPeer& peer, std::uint16_t code, std::string_view message) {
  Socket s(transfer_socket(peer));
  if (s.fd() < 0) return;
  auto bytes = build_tftp_error(code, message);
  ::sendto(s.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer.addr), peer.len);
}

void emit_tftp_transfer(const App& app, const std::string& filename, const char* direction, const std::string& peer,
                        std::uint64_t bytes, const char* status, const std::string* error) {
  Json j = Json::object();
  j["filename"] = filename;
  j["direction"] = direction;
  j["peer"] = peer;
  j["bytes"] = bytes;
  j["status"] = status;
  j["error"] = error ? Json(*error) : Json(nullptr);
  emit_event_value(app, "tftp://transfer", j);
}

void tftp_read_transfer(const TftpTransferInput& in) {
  Reporter report{in, "read"};
  auto rel = confine(in, report);
  if (!rel) return;
  std::string content;
  if (int err = in.dir->read_file(*rel, content)) {
    if (err == EXDEV) return reject_outside(in, report);
    send_tftp_error(in.peer, 1, "file not found");
    report.error(0, "read failed: " + os_error_text(err));
    return;
  }
  Socket s(bind_transfer_socket(in.peer));
  if (s.fd() < 0) return;
  report.start(content.size());

  const auto& limits = tftp_limits();
  std::uint16_t block = 1;
  std::size_t offset = 0;
  std::string reply;
  for (;;) {
    std::size_t len = std::min<std::size_t>(512, content.size() - offset);
    std::string datagram = build_tftp_data(block, std::string_view(content).substr(offset, len));
    bool acked = false;
    for (int attempt = 0; attempt < limits.sends && !acked; ++attempt) {
      if (!s.send(datagram)) break;
      // Only a time-out leads to a resend: answering a duplicate ACK with
      // another DATA would double every packet from then on.
      auto deadline = Clock::now() + limits.wait;
      for (;;) {
        Wait w = receive_until(s, deadline, reply);
        if (w != Wait::Datagram) break;
        auto pkt = parse_tftp_packet(reply);
        if (auto* ack = std::get_if<TftpAck>(&pkt); ack && ack->block == block) {
          acked = true;
          break;
        }
      }
    }
    if (!acked) return report.error(offset, "timed out waiting for ACK");
    offset += len;
    if (len < 512) return report.done(content.size());
    ++block;  // wraps 65535 -> 0
  }
}

void tftp_write_transfer(const TftpTransferInput& in) {
  Reporter report{in, "write"};
  auto rel = confine(in, report);
  if (!rel) return;
  if (in.dir->check_parent(*rel) == EXDEV) return reject_outside(in, report);
  Socket s(bind_transfer_socket(in.peer));
  if (s.fd() < 0) return;
  report.start(0);

  const auto& limits = tftp_limits();
  std::string content;
  std::uint16_t last = 0;
  if (!s.send(build_tftp_ack(0))) return;
  std::string datagram;
  for (;;) {
    if (receive_until(s, Clock::now() + limits.wait, datagram) != Wait::Datagram)
      return report.error(content.size(), "timed out waiting for DATA");
    auto pkt = parse_tftp_packet(datagram);
    if (auto* err = std::get_if<TftpErrorPacket>(&pkt))
      return report.error(content.size(), "client aborted: " + err->message);
    auto* data = std::get_if<TftpData>(&pkt);
    if (!data) continue;
    if (data->block != static_cast<std::uint16_t>(last + 1)) {
      s.send(build_tftp_ack(last));  // our ACK was lost, or the client is ahead
      continue;
    }
    if (content.size() + data->payload.size() > limits.max_upload) {
      s.send(build_tftp_error(3, "disk full or allocation exceeded"));
      return report.error(content.size(),
                          fmt::format("upload larger than the {} MiB limit", limits.max_upload >> 20));
    }
    content += data->payload;
    last = data->block;
    if (data->payload.size() >= 512) {
      s.send(build_tftp_ack(last));
      continue;
    }
    // The last block: acknowledge only once the file is safely saved, so a
    // failed save never looks like success to the device.
    if (int err = in.dir->save_file(*rel, content)) {
      s.send(build_tftp_error(0, "write failed"));
      return report.error(content.size(), "save failed: " + os_error_text(err));
    }
    s.send(build_tftp_ack(last));
    return report.done(content.size());
  }
}

}  // namespace vx
