#include "tftp/transfer.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/events.hpp"
#include "tftp/packet.hpp"
#include "util/byte_reader.hpp"
#include "util/fd.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

bool send_datagram(const UniqueFd& s, std::string_view bytes) {
  return ::send(s.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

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

enum class Wait { Datagram, Timeout, Failure, Ended };

// One receive with a deadline; `out` holds at most 1024 bytes. Ends early
// when the transfer is ended from outside (its socket is shut down then).
Wait receive_until(const UniqueFd& s, const TftpSlot& slot, Clock::time_point deadline, std::string& out) {
  for (;;) {
    if (slot.end() != TftpSlot::End::Running) return Wait::Ended;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Wait::Timeout;
    pollfd p{s.get(), POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left) + 1);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) continue;  // loop re-checks the deadline
    if (n < 0) return Wait::Failure;
    if (slot.end() != TftpSlot::End::Running) return Wait::Ended;
    char buf[1024];
    ssize_t got = ::recv(s.get(), buf, sizeof buf, MSG_DONTWAIT);
    if (got < 0) return errno == EAGAIN ? Wait::Timeout : Wait::Failure;
    out.assign(buf, static_cast<std::size_t>(got));
    return Wait::Datagram;
  }
}

// The transfer was ended from outside: the client learns why from the
// transfer's own port, the front end from the event text.
std::string ended(const UniqueFd& s, const TftpSlot& slot) {
  bool dropped = slot.end() == TftpSlot::End::Dropped;
  send_datagram(s, build_tftp_error(0, dropped ? kTftpBusy : kTftpStopped));
  return dropped ? "dropped: no answer from the client while the server was busy" : kTftpStopped;
}

// The client's address without its port.
std::string address_key(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    return std::string(reinterpret_cast<const char*>(&in6), sizeof in6);
  }
  const auto& in4 = reinterpret_cast<const sockaddr_in&>(a).sin_addr;
  return std::string(reinterpret_cast<const char*>(&in4), sizeof in4);
}

struct Reporter {
  const TftpTransferInput& in;
  const char* direction;
  std::string peer = tftp_peer_text(in.peer);
  void start(std::uint64_t bytes) const { emit(bytes, "start", nullptr); }
  void done(std::uint64_t bytes) const { emit(bytes, "done", nullptr); }
  void error(std::uint64_t bytes, const std::string& text) const { emit(bytes, "error", &text); }
  void emit(std::uint64_t bytes, const char* status, const std::string* err) const {
    emit_tftp_transfer(*in.app, in.id, in.filename, direction, peer, bytes, status, err);
  }
};

// Confines the name; on rejection tells the client and the front end.
std::optional<std::string> confine(const TftpTransferInput& in, const Reporter& report) {
  auto checked = check_tftp_filename(in.filename);
  if (!checked) {
    send_tftp_error(in.peer, 2, checked.error().text);
    report.error(0, checked.error().text);
    return std::nullopt;
  }
  return std::move(checked->relative);
}

void reject_outside(const TftpTransferInput& in, const Reporter& report) {
  send_tftp_error(in.peer, 2, kTraversalRejected);
  report.error(0, kTraversalRejected);
}

}  // namespace

bool TftpSlot::attach(int fd) {
  std::lock_guard lk(mu_);
  if (end_ != End::Running) return false;
  fd_ = fd;
  return true;
}

void TftpSlot::detach() {
  std::lock_guard lk(mu_);
  fd_ = -1;
}

void TftpSlot::finish(End why) {
  std::lock_guard lk(mu_);
  if (end_ != End::Running) return;
  end_ = why;
  // Wakes the transfer's wait and leaves it able to send its ERROR; the
  // descriptor stays open until it detaches.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RD);
}

void TftpTransfers::drop(Slots::iterator victim) {
  (*victim)->finish(TftpSlot::End::Dropped);
  slots_.erase(victim);
}

bool TftpTransfers::room_for_answered(TftpSlot::Clock::time_point now, bool make) {
  if (static_cast<std::size_t>(std::ranges::count_if(slots_, [](const auto& s) { return s->answered_; })) <
      limits_.max_transfers)
    return true;
  // The client silent longest, once it has missed a whole wait.
  auto victim = slots_.end();
  for (auto it = slots_.begin(); it != slots_.end(); ++it)
    if ((*it)->answered_ && (victim == slots_.end() || (*it)->silent(now) > (*victim)->silent(now)))
      victim = it;
  if (victim == slots_.end() || (*victim)->silent(now) < limits_.wait) return false;
  if (make) drop(victim);
  return true;
}

TftpTransfers::Admission TftpTransfers::admit(const sockaddr_storage& client) {
  std::lock_guard lk(mu_);
  if (stopped_) return {nullptr, kTftpStopped};
  std::string address = address_key(client);
  auto now = TftpSlot::Clock::now();
  // Kept in order of arrival: the first unanswered is the oldest.
  if (std::ranges::count_if(slots_, [&](const auto& s) { return s->address_ == address; }) >=
      static_cast<std::ptrdiff_t>(limits_.max_per_address)) {
    auto victim =
        std::ranges::find_if(slots_, [&](const auto& s) { return s->address_ == address && !s->answered_; });
    if (victim == slots_.end()) return {nullptr, kTftpTooManyFromAddress};
    drop(victim);
  }
  // Once answered it would find no place. The place is made when it is
  // answered: a request that never is takes none.
  if (!room_for_answered(now, false)) return {nullptr, kTftpBusy};
  if (static_cast<std::size_t>(std::ranges::count_if(slots_, [](const auto& s) { return !s->answered_; })) >=
      limits_.max_opening) {
    auto victim = std::ranges::find_if(slots_, [](const auto& s) { return !s->answered_ && s->resent_; });
    if (victim == slots_.end())
      victim = std::ranges::find_if(slots_, [&](const auto& s) {
        return !s->answered_ && s->had_its_chance(now, limits_.first_round_trip);
      });
    // Dropped unanswered, as a full queue of half-open connections drops a
    // SYN: the client asks again once its own wait is over.
    if (victim == slots_.end()) return {nullptr, nullptr};
    drop(victim);
  }
  slots_.push_back(std::make_shared<TftpSlot>(std::move(address)));
  return {slots_.back(), nullptr};
}

bool TftpTransfers::answered(const std::shared_ptr<TftpSlot>& slot) {
  std::lock_guard lk(mu_);
  if (slot->end() != TftpSlot::End::Running) return false;
  if (!room_for_answered(TftpSlot::Clock::now(), true)) return false;
  slot->answered_ = true;
  slot->heard();
  return true;
}

void TftpTransfers::release(const std::shared_ptr<TftpSlot>& slot) {
  std::lock_guard lk(mu_);
  std::erase(slots_, slot);
}

void TftpTransfers::stop_all() {
  std::lock_guard lk(mu_);
  stopped_ = true;
  for (auto& s : slots_) s->finish(TftpSlot::End::Stopped);
}

TftpRefusal tftp_write_refusal(int err) {
  switch (err) {
    case kNotRegularFile:
      return {2, "access violation: not a regular file"};
    case EISDIR:
      return {2, "access violation: is a directory"};
    case EACCES:
    case EPERM:
      return {2, "access violation: permission denied"};
    case EROFS:
      return {2, "access violation: read-only file system"};
    case ENAMETOOLONG:
      return {2, "access violation: file name too long"};
    case ENOENT:
    case ENOTDIR:
      return {1, "file not found: no such folder"};
    case ENOSPC:
    case EDQUOT:
      return {3, "disk full"};
    default:
      return {0, "write failed"};
  }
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

namespace {
void send_from_fresh_socket(const TftpPeer& peer, const char* bytes, std::size_t size) {
  UniqueFd s(transfer_socket(peer));
  if (s.get() < 0) return;
  ::sendto(s.get(), bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer.addr), peer.len);
}
}  // namespace

void send_tftp_error(const TftpPeer& peer, std::uint16_t code, std::string_view message) {
  auto bytes = build_tftp_error(code, message);
  send_from_fresh_socket(peer, bytes.data(), bytes.size());
}

void send_tftp_out_of_memory(const TftpPeer& peer) {
  // ERROR, code 3, and the message with its closing zero: nothing to allocate.
  static constexpr char kPacket[] = "\0\5\0\3allocation exceeded";
  send_from_fresh_socket(peer, kPacket, sizeof kPacket);
}

std::uint64_t next_tftp_transfer_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void emit_tftp_transfer(const App& app, std::uint64_t id, const std::string& filename, const char* direction,
                        const std::string& peer, std::uint64_t bytes, const char* status,
                        const std::string* error) {
  Json j = Json::object();
  j["id"] = id;
  j["filename"] = filename;
  j["direction"] = direction;
  j["peer"] = peer;
  j["bytes"] = bytes;
  j["status"] = status;
  j["error"] = error ? Json(*error) : Json(nullptr);
  (void)emit_event_value(app, "tftp://transfer", j);
}

TftpOpening::~TftpOpening() {
  if (!in.slot) return;
  in.slot->detach();
  if (in.transfers) in.transfers->release(in.slot);
}

namespace {

// DATA without copying its payload; false for any other datagram.
bool data_view(std::string_view d, std::uint16_t& block, std::string_view& payload) {
  if (d.size() < 4 || d[0] != 0 || d[1] != 3) return false;
  block = load_be16(d, 2);
  payload = d.substr(4);
  return true;
}

constexpr std::size_t kWriteChunk = 64 << 10;
constexpr std::uint64_t kWritebackEvery = 8 << 20;

// The first datagram of a read: DATA 1 from the file's start.
bool first_block(TftpOpening& o, int& err) {
  std::string& d = o.first;
  d.assign(4 + kTftpBlock, '\0');
  ssize_t len;
  do {
    len = ::pread(o.file.fd.get(), d.data() + 4, kTftpBlock, 0);
  } while (len < 0 && errno == EINTR);
  if (len < 0) {
    err = errno;
    return false;
  }
  d.resize(4 + static_cast<std::size_t>(len));
  d[1] = 3;
  d[3] = 1;
  return true;
}

void run_read(TftpOpening& o, std::string answer) {
  const auto& in = o.in;
  Reporter report{in, "read"};
  const auto& limits = in.transfers->limits();
  const UniqueFd& s = o.sock;
  std::optional<std::string> arrived = std::move(answer);
  std::string datagram = std::move(o.first), reply;
  // Block 1 went out from the listener, as often as it says.
  int attempt = o.sends - 1;
  bool sent = true;
  auto deadline = o.deadline;
  std::uint16_t block = 1;
  std::uint64_t offset = 0;
  for (;;) {
    auto len = datagram.size() - 4;
    bool acked = false;
    for (; attempt < limits.sends && !acked; ++attempt) {
      if (!sent) {
        if (!send_datagram(s, datagram)) break;
        // Only a time-out leads to a resend: answering a duplicate ACK with
        // another DATA would double every packet from then on.
        deadline = Clock::now() + limits.wait;
      }
      sent = false;
      for (;;) {
        if (arrived) {
          reply = std::move(*arrived);
          arrived.reset();
        } else {
          Wait w = receive_until(s, *in.slot, deadline, reply);
          if (w == Wait::Ended) return report.error(offset, ended(s, *in.slot));
          if (w != Wait::Datagram) break;
        }
        auto pkt = parse_tftp_packet(reply);
        if (auto* ack = std::get_if<TftpAck>(&pkt); ack && ack->block == block) {
          acked = true;
          break;
        }
      }
    }
    if (!acked) return report.error(offset, "timed out waiting for ACK");
    in.slot->heard();
    offset += len;
    if (len < kTftpBlock) return report.done(offset);
    ++block;  // wraps 65535 -> 0
    attempt = 0;
    datagram.resize(4 + kTftpBlock);
    ssize_t got;
    do {
      got = ::pread(o.file.fd.get(), datagram.data() + 4, kTftpBlock, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      int err = errno;
      send_datagram(s, build_tftp_error(0, "read failed"));
      return report.error(offset, "read failed: " + os_error_text(err));
    }
    datagram.resize(4 + static_cast<std::size_t>(got));
    datagram[2] = static_cast<char>(block >> 8);
    datagram[3] = static_cast<char>(block & 0xff);
  }
}

void run_write(TftpOpening& o, std::string answer) {
  const auto& in = o.in;
  Reporter report{in, "write"};
  const auto& limits = in.transfers->limits();
  const UniqueFd& s = o.sock;
  std::optional<std::string> arrived = std::move(answer);
  std::string pending;
  std::uint64_t received = 0, unflushed = 0;
  std::uint16_t last = 0;
  // The temporary goes before the event: whoever reads it finds no trace.
  auto fail = [&](const std::string& text) {
    o.save.reset();
    report.error(received, text);
  };
  auto save_failed = [&](const Error& error) {
    auto refusal = tftp_write_refusal(error.code);
    send_datagram(s, build_tftp_error(refusal.code, refusal.message));
    fail("save failed: " + save_error_text(error.code));
  };
  std::string datagram;
  for (;;) {
    if (arrived) {
      datagram = std::move(*arrived);
      arrived.reset();
    } else {
      Wait w = receive_until(s, *in.slot, Clock::now() + limits.wait, datagram);
      if (w == Wait::Ended) return fail(ended(s, *in.slot));
      if (w != Wait::Datagram) return fail("timed out waiting for DATA");
    }
    std::uint16_t block = 0;
    std::string_view payload;
    if (!data_view(datagram, block, payload)) {
      auto pkt = parse_tftp_packet(datagram);
      if (auto* err = std::get_if<TftpErrorPacket>(&pkt)) return fail("client aborted: " + err->message);
      continue;
    }
    // Without a negotiated block size a block holds at most 512 bytes; a
    // longer one is no upload this server agreed to.
    if (payload.size() > kTftpBlock) {
      send_datagram(s, build_tftp_error(4, "illegal TFTP operation"));
      return fail(fmt::format("illegal TFTP operation: DATA block of {} bytes, longer than {}",
                              payload.size(), kTftpBlock));
    }
    if (block != static_cast<std::uint16_t>(last + 1)) {
      send_datagram(s, build_tftp_ack(last));  // our ACK was lost, or the client is ahead
      continue;
    }
    in.slot->heard();
    if (received + payload.size() > limits.max_upload) {
      send_datagram(s, build_tftp_error(3, "disk full or allocation exceeded"));
      return fail(fmt::format("upload larger than the {} MiB limit", limits.max_upload >> 20));
    }
    received += payload.size();
    last = block;
    bool final = payload.size() < kTftpBlock;
    // More follows: let the client send it while this block is stored.
    if (!final) send_datagram(s, build_tftp_ack(last));
    pending.append(payload);
    if (pending.size() >= kWriteChunk || final) {
      if (auto r = o.save->write(pending); !r) return save_failed(r.error());
      unflushed += pending.size();
      pending.clear();
      // Writing back as it comes leaves little for the final flush.
      if (unflushed >= kWritebackEvery) {
        o.save->start_writeback();
        unflushed = 0;
      }
    }
    if (!final) continue;
    // The last block: acknowledge only once the file is safely saved, so a
    // failed save never looks like success to the device.
    if (auto r = o.save->commit(); !r) return save_failed(r.error());
    send_datagram(s, build_tftp_ack(last));
    return report.done(received);
  }
}

}  // namespace

std::unique_ptr<TftpOpening> tftp_open_transfer(TftpTransferInput in, bool write) {
  // Holds the place from here: every way out gives it back.
  auto o = std::make_unique<TftpOpening>(std::move(in), write);
  Reporter report{o->in, write ? "write" : "read"};
  auto rel = confine(o->in, report);
  if (!rel) return nullptr;
  std::uint64_t size = 0;
  if (write) {
    // A write that cannot be done is refused before its first ACK, so the
    // client never sends a byte of it.
    auto begun = o->in.dir->begin_save(*rel);
    if (!begun) {
      int err = begun.error().code;
      if (err == EXDEV) {
        reject_outside(o->in, report);
        return nullptr;
      }
      auto refusal = tftp_write_refusal(err);
      send_tftp_error(o->in.peer, refusal.code, refusal.message);
      report.error(0, "save failed: " + save_error_text(err));
      return nullptr;
    }
    o->save = std::move(*begun);
    o->first = build_tftp_ack(0);
  } else {
    auto opened = o->in.dir->open_file(*rel);
    int err = 0;
    if (opened) {
      o->file = std::move(*opened);
      size = o->file.size;
    }
    if (!opened || !first_block(*o, err)) {
      if (!opened && opened.error().code == EXDEV) {
        reject_outside(o->in, report);
        return nullptr;
      }
      send_tftp_error(o->in.peer, 1, "file not found");
      report.error(0, "read failed: " + (opened ? os_error_text(err) : opened.error().text));
      return nullptr;
    }
  }
  o->sock = UniqueFd(bind_transfer_socket(o->in.peer));
  if (o->sock.get() < 0 || !o->in.slot->attach(o->sock.get())) return nullptr;
  report.start(size);
  if (!send_datagram(o->sock, o->first)) {
    if (!write) report.error(0, "timed out waiting for ACK");
    return nullptr;
  }
  o->sends = 1;
  o->deadline = Clock::now() + o->in.transfers->limits().wait;
  o->in.slot->sent_first();
  return o;
}

bool tftp_opening_timed_out(TftpOpening& o) {
  Reporter report{o.in, o.write ? "write" : "read"};
  // An upload's first ACK is never sent again: the client repeats its WRQ.
  if (o.write) {
    o.save.reset();
    report.error(0, "timed out waiting for DATA");
    return false;
  }
  if (o.sends >= o.in.transfers->limits().sends || !send_datagram(o.sock, o.first)) {
    report.error(0, "timed out waiting for ACK");
    return false;
  }
  ++o.sends;
  o.deadline = Clock::now() + o.in.transfers->limits().wait;
  o.in.slot->resent_first();
  return true;
}

void tftp_end_opening(TftpOpening& o, const char* refusal) {
  Reporter report{o.in, o.write ? "write" : "read"};
  std::string why = refusal ? refusal : ended(o.sock, *o.in.slot);
  if (refusal) send_datagram(o.sock, build_tftp_error(0, refusal));
  o.save.reset();
  report.error(0, why);
}

void tftp_run_transfer(TftpOpening& o, std::string first_answer) {
  if (o.write)
    run_write(o, std::move(first_answer));
  else
    run_read(o, std::move(first_answer));
}

}  // namespace vx
