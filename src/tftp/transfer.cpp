// One transfer's protocol: a read sends block after block, each again on a
// time-out; a write acknowledges block after block, its last ACK again on a
// time-out; both lock-step, 512 bytes a block.
#include "tftp/transfer.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <unistd.h>

#include <asio/post.hpp>
#include <atomic>
#include <cerrno>
#include <thread>

#include "core/events.hpp"
#include "core/runtime.hpp"
#include "tftp/packet.hpp"
#include "tftp/running.hpp"
#include "util/byte_reader.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

using asio::ip::udp;

// DATA without copying its payload; false for any other datagram.
bool tftp_data_view(std::string_view d, std::uint16_t& block, std::string_view& payload) {
  if (d.size() < 4 || d[0] != 0 || d[1] != 3) return false;
  block = load_be16(d, 2);
  payload = d.substr(4);
  return true;
}

// The client's address without its port.
std::string tftp_address_key(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    return std::string(reinterpret_cast<const char*>(&in6), sizeof in6);
  }
  const auto& in4 = reinterpret_cast<const sockaddr_in&>(a).sin_addr;
  return std::string(reinterpret_cast<const char*>(&in4), sizeof in4);
}

constexpr const char* kTftpDropped = "dropped: no answer from the client while the server was busy";
constexpr const char* kTftpLeft = "the client asked again from the same port";
constexpr const char* kTftpBackgroundFailed = "background task failed";
constexpr const char* kTftpAckTimeout = "timed out waiting for ACK";
constexpr const char* kTftpDataTimeout = "timed out waiting for DATA";
// What a download reads ahead, and an upload gathers before it writes.
constexpr std::size_t kTftpChunk = 64 << 10;
constexpr std::uint64_t kTftpWritebackEvery = 8 << 20;

}  // namespace

TftpTransfer::TftpTransfer(std::shared_ptr<Server> s, bool w, std::string name, const TftpPeer& p,
                           std::string relative)
    : srv(std::move(s)),
      write(w),
      filename(std::move(name)),
      peer(p),
      peer_text(tftp_peer_text(p)),
      address(tftp_address_key(p.addr)),
      peer_key(tftp_peer_key(p)),
      rel(std::move(relative)),
      sock(srv->sock.get_executor()),
      timer(srv->sock.get_executor()) {
  place.address = address;
}

template <class Work, class Done>
void TftpTransfer::off_loop(Work work, Done done) {
  using R = decltype(work());
  busy = true;
  auto self = shared_from_this();
  auto job = [self, ex = sock.get_executor(), work = std::move(work), done]() mutable {
    std::optional<R> r;
    try {
      r.emplace(work());
    } catch (const std::exception&) {
      r.emplace(Error{kTftpBackgroundFailed});
    }
    auto back = [self, r = std::move(*r), done = std::move(done)]() mutable {
      self->busy = false;
      self->guarded([&] {
        if (self->over) return self->finish();
        self->srv->fault("job");
        done(*self, std::move(r));
      });
    };
    // Out of memory for the way back: a few tries, or the transfer would
    // hold its socket and place for good.
    auto held = std::make_shared<decltype(back)>(std::move(back));
    for (int tries = 0; tries < 50; ++tries) {
      try {
        return asio::post(ex, [held] { (*held)(); });
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  };
  try {
    Runtime::get().spawn("tftp", std::move(job));
  } catch (const std::exception&) {
    busy = false;
    done(*this, R(Error{kTftpBackgroundFailed}));
  }
}

void TftpTransfer::no_socket() {
  srv->refuse(peer, 0, kTftpBusy);
  end("error", 0, kTftpBusy);
}

bool TftpTransfer::send(std::string_view bytes) {
  last_sent = Clock::now();
  ssize_t n =
      sock.is_open()
          ? ::send(sock.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
          : ::sendto(srv->opener.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&peer.addr), peer.len);
  return n == static_cast<ssize_t>(bytes.size());
}

void TftpTransfer::start_event(std::uint64_t bytes) {
  started = true;
  emit_tftp_transfer(*srv->cfg.app, id, filename, write ? "write" : "read", peer_text, bytes, "start",
                     nullptr);
}

void TftpTransfer::cut(const char* told) {
  if (place.finished) return end(nullptr, 0);  // its event went out already
  // Given up from the full line before its client answered: should that
  // answer come late, it brings the transfer back.
  if (!told && !place.answered && place.first_sent != Clock::time_point{}) srv->remember(*this);
  // A client that has not answered hears at most two packets of a request,
  // and one brought back by a late answer nothing it did not answer.
  if (told && !revived && (place.answered || sends <= 1)) {
    if (place.first_sent != Clock::time_point{})
      send(build_tftp_error(0, told));
    else  // its first block is still being read
      srv->refuse(peer, 0, told);
  }
  const char* event = !told || told == kTftpBusy ? kTftpDropped : told;
  end("error", write ? received : offset, event);
}

void TftpTransfer::left() {
  if (place.finished) return end(nullptr, 0);
  end("error", write ? received : offset, kTftpLeft);
}

void TftpTransfer::fail(const char* what) noexcept {
  try {
    if (over) return;
    // The client hears it, as the front end does.
    auto text =
        what ? fmt::format("internal error: {}", what) : std::string("internal error: unknown exception");
    if (sock.is_open())
      send(build_tftp_error(0, text));
    else
      srv->refuse(peer, 0, text);
    end("error", write ? received : offset, std::move(text));
  } catch (...) {
    // Out of memory for the event too: the socket and place go all the same.
    if (!over) {
      over = true;
      std::error_code ec;
      sock.close(ec);
      ++gen;  // its timer, if it fires, has nothing to say
      srv->release(*this);
    }
  }
}

bool TftpTransfer::open_socket() {
  int fd = tftp_connected_socket(peer, srv->opener_port);
  if (fd < 0) return false;
  buf.resize(1024);
  std::error_code ec;
  sock.assign(peer.addr.ss_family == AF_INET6 ? udp::v6() : udp::v4(), fd, ec);
  if (ec) {
    ::close(fd);
    return false;
  }
  return true;
}

void TftpTransfer::begin() {
  auto dir = srv->cfg.dir;
  if (write) {
    // A write that cannot be done is refused before its first ACK, so the
    // client never sends a byte of it; the temporary waits for the answer.
    off_loop([dir, rel = rel] { return dir->check_save(rel); },
             [](TftpTransfer& t, Result<void> r) { t.on_checked(std::move(r)); });
  } else {
    srv->read_first(*this);
  }
}

void TftpService::Server::read_first(TftpTransfer& t) {
  auto& waiting = first_reads[t.rel];
  waiting.push_back(t.weak_from_this());
  // A read of that file's first block is under way: it serves this one too,
  // so a flood of requests for one file costs a read now and then, not one
  // each.
  if (waiting.size() > 1) return;
  auto job = [self = shared_from_this(), ex = sock.get_executor(), rel = t.rel] {
    auto r = std::make_shared<Result<TftpFirstBlock>>(Error{kTftpBackgroundFailed});
    try {
      *r = self->cfg.dir->first_block(rel, kTftpBlock);
    } catch (const std::exception&) {
    }
    // Out of memory for the way back: a few tries, or its transfers would
    // hold their places for good.
    for (int tries = 0; tries < 50; ++tries) {
      try {
        return asio::post(ex, [self, rel, r] { self->first_read(rel, *r); });
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  };
  try {
    Runtime::get().spawn("tftp", std::move(job));
  } catch (const std::exception&) {
    first_read(t.rel, Error{kTftpBackgroundFailed});
  }
}

void TftpService::Server::first_read(const std::string& rel, const Result<TftpFirstBlock>& r) {
  auto it = first_reads.find(rel);
  if (it == first_reads.end()) return;
  auto waiting = std::move(it->second);
  first_reads.erase(it);
  for (const auto& w : waiting) {
    auto t = w.lock();
    if (!t || t->over) continue;
    t->guarded([&] {
      fault("job");
      t->on_first(Result<TftpFirstBlock>(r));
    });
  }
}

void TftpTransfer::repeat_first() {
  if (over || place.answered || place.first_sent == Clock::time_point{}) return;
  if (write)
    send(build_tftp_ack(0));
  else
    send(datagram);
}

void TftpTransfer::on_first_answer(std::string_view d) {
  srv->fault("datagram");
  if (write) {
    // An upload given up before its first block: no place, socket or
    // temporary for it.
    auto pkt = parse_tftp_packet(d);
    if (auto* err = std::get_if<TftpErrorPacket>(&pkt)) {
      if (!started) start_event(0);
      return end("error", 0, "client aborted: " + err->message);
    }
  }
  if (!srv->answered(*this)) {
    // No place yet: the answer goes unheard, and the client's next one, or
    // the one our repeat brings, may find one.
    if (!over) kept_waiting = true;
    return;
  }
  // The client's port now knows ours: its socket takes that port.
  if (!open_socket()) return no_socket();
  if (!started) start_event(write ? 0 : first.stamp.size);
  on_datagram(d);
  // An upload waits for its block to be stored before it takes the next.
  if (!over && !(write && busy)) receive();
}

void TftpTransfer::revive(const TftpDropped::Entry& e, std::string_view d) {
  revived = true;
  auto now = Clock::now();
  place.answered = true;
  place.first_sent = place.last_heard = now;
  srv->answered_places.push_back(&place);
  if (!open_socket()) return no_socket();
  start_event(write ? 0 : e.stamp.size);
  if (write) {
    // DATA 1: the temporary is made, and the block goes in and is acknowledged.
    on_datagram(d);
  } else {
    // The ACK of block 1: block 2 follows, from the file block 1 came from.
    first.stamp = e.stamp;
    block = 2;
    offset = kTftpBlock;
    next_block();
  }
  if (!over && !(write && busy)) receive();
}

void TftpTransfer::arm_timer(std::chrono::milliseconds after) {
  timer.expires_after(after);
  timer.async_wait([self = shared_from_this(), g = ++gen](const std::error_code& ec) {
    if (ec || self->over || g != self->gen) return;
    self->guarded([&] {
      self->srv->fault("timer");
      self->on_timer();
    });
  });
}

void TftpTransfer::receive() {
  sock.async_receive(asio::buffer(buf),
                     [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                       if (self->over || ec == asio::error::operation_aborted) return;
                       self->guarded([&] { self->on_received(ec, n); });
                     });
}

void TftpTransfer::on_received(const std::error_code& ec, std::size_t n) {
  srv->fault("datagram");
  if (ec) {
    // Refused by the client's host: the client has gone.
    if (place.finished) return end(nullptr, 0);
    if (write) return end("error", received, kTftpDataTimeout);
    // A download sends again at once, as on a time-out.
    on_timer();
    if (!over) receive();
    return;
  }
  std::string_view d(buf.data(), n);
  on_datagram(d);
  // An upload waits for its block to be stored before it takes the next.
  if (!over && !(write && busy)) receive();
}

void TftpTransfer::on_datagram(std::string_view d) {
  if (write) {
    if (place.finished) {
      // The client repeats its last block: our ACK of it was lost.
      std::uint16_t n = 0;
      std::string_view payload;
      if (tftp_data_view(d, n, payload) && n == last) send(build_tftp_ack(last));
      return;
    }
    if (!save && !busy) {
      // The first answer: the temporary is made now, then the block goes in.
      ++gen;
      auto dir = srv->cfg.dir;
      off_loop([dir, rel = rel] { return dir->begin_save(rel); },
               [first = std::string(d)](TftpTransfer& t, Result<std::unique_ptr<AtomicFile>> r) {
                 if (!r) return t.save_failed(r.error());
                 t.save = std::move(*r);
                 t.on_data(first);
                 if (!t.over && !t.busy) t.receive();
               });
      return;
    }
    return on_data(d);
  }
  if (!in_flight) return;  // the next block is being read
  auto pkt = parse_tftp_packet(d);
  auto* ack = std::get_if<TftpAck>(&pkt);
  if (!ack) return;
  if (ack->block != block) {
    // A repeat of the previous ACK is the client's own time-out: its copy
    // of this block was lost. Answering it at once, but never while an
    // answer to this very block may still be on its way, keeps a late
    // packet from doubling every block from then on.
    if (ack->block == static_cast<std::uint16_t>(block - 1) && place.answered) {
      // The client is alive: the block's sends are counted anew. Each
      // repeat brings one packet at most, a revived transfer's too.
      sends = 1;
      if (Clock::now() - last_sent >= limits().wait / 2) send(datagram);
    }
    return;
  }
  in_flight = false;
  revived = false;  // the client heard what was sent since
  ++gen;
  timer.cancel();
  place.last_heard = Clock::now();
  auto len = datagram.size() - 4;
  offset += len;
  if (len < kTftpBlock) return end("done", offset);
  ++block;  // wraps 65535 -> 0
  next_block();
}

void TftpTransfer::on_timer() {
  if (place.finished) return end(nullptr, 0);
  if (!place.answered && kept_waiting && sends >= most_sends()) {
    send(build_tftp_error(0, kTftpBusy));
    return end("error", 0, kTftpBusy);
  }
  if (revived) {
    // Nothing of its own accord: the client's repeats are answered as they
    // come, for as long as the schedule of what waits for them.
    if (sends >= most_sends())
      return end("error", write ? received : offset, write ? kTftpDataTimeout : kTftpAckTimeout);
    ++sends;
    return arm_timer(write ? ack_wait() : block_wait());
  }
  // Past its schedule before its client answered: should that answer come
  // late, it brings the transfer back, as for one pushed out of the line.
  auto give_up = [&](const char* error) {
    if (!place.answered && !kept_waiting && place.first_sent != Clock::time_point{}) srv->remember(*this);
    end("error", write ? received : offset, error);
  };
  if (write) {
    // The client's DATA, or our ACK of the last one, was lost: the ACK goes
    // again, as often as a read's block would.
    if (sends >= most_sends()) return give_up(kTftpDataTimeout);
    ++sends;
    if (place.answered || sends <= kTftpUnansweredSends) send(build_tftp_ack(last));
    return arm_timer(ack_wait());
  }
  if (!in_flight) return;
  if (sends >= limits().sends) return give_up(kTftpAckTimeout);
  if (!place.answered) {
    // It keeps its place through the schedule, silent past its sends: its
    // client may still answer the packet it heard.
    if (++sends <= kTftpUnansweredSends) send(datagram);
    return arm_timer(block_wait());
  }
  send_block();
}

void TftpTransfer::send_block() {
  in_flight = true;
  ++sends;
  // A full queue of the shared opener loses one first packet, not the
  // transfer: the client asks again.
  if (!send(datagram) && sock.is_open()) return end("error", offset, kTftpAckTimeout);
  arm_timer(block_wait());
}

void TftpTransfer::on_first(Result<TftpFirstBlock> r) {
  if (!r) {
    if (r.error().code == EXDEV) {
      srv->refuse(peer, 2, kTraversalRejected);
      return end("error", 0, kTraversalRejected);
    }
    if (r.error().code == ESTALE) {
      srv->refuse(peer, 0, kTftpFileChanged);
      return end("error", 0, kTftpFileChanged);
    }
    srv->refuse(peer, 1, "file not found");
    return end("error", 0, "read failed: " + r.error().text);
  }
  first = std::move(*r);
  loud = srv->loud(srv->reads, 2);
  if (*loud) start_event(first.stamp.size);
  datagram = build_tftp_data(1, first.bytes);
  place.first_sent = Clock::now();
  send_block();
}

void TftpTransfer::next_block() {
  std::uint64_t end_of_chunk = chunk_at + chunk.size();
  bool have =
      offset >= chunk_at && (offset + kTftpBlock <= end_of_chunk || (chunk_short && offset <= end_of_chunk));
  if (!have) {
    // The file is opened again once the client has answered, and must be
    // the one the first block came from.
    auto dir = srv->cfg.dir;
    auto f = file;
    auto from = offset;
    return off_loop(
        [dir, f, from, rel = rel,
         first = first]() mutable -> Result<std::pair<std::shared_ptr<UniqueFd>, std::string>> {
          if (!f) {
            auto opened = dir->reopen(rel, first);
            if (!opened) return opened.error();
            f = std::make_shared<UniqueFd>(std::move(opened->fd));
          }
          std::string data(kTftpChunk, '\0');
          ssize_t got;
          do {
            got = ::pread(f->get(), data.data(), kTftpChunk, static_cast<off_t>(from));
          } while (got < 0 && errno == EINTR);
          if (got < 0) return os_failure(errno);
          data.resize(static_cast<std::size_t>(got));
          // Changed since the first block: what was sent and what follows
          // would not be one file.
          if (auto same = dir->check_unchanged(rel, f->get(), first.stamp); !same) return same.error();
          return std::pair{f, std::move(data)};
        },
        [from](TftpTransfer& t, Result<std::pair<std::shared_ptr<UniqueFd>, std::string>> r) {
          if (!r && r.error().code == ESTALE) {
            t.send(build_tftp_error(0, kTftpFileChanged));
            return t.end("error", t.offset, kTftpFileChanged);
          }
          if (!r) {
            t.send(build_tftp_error(0, "read failed"));
            return t.end("error", t.offset, "read failed: " + r.error().text);
          }
          t.file = std::move(r->first);
          t.chunk = std::move(r->second);
          t.chunk_at = from;
          t.chunk_short = t.chunk.size() < kTftpChunk;
          t.next_block();
        });
  }
  auto at = static_cast<std::size_t>(offset - chunk_at);
  datagram = build_tftp_data(block, std::string_view(chunk).substr(at, kTftpBlock));
  sends = 0;
  send_block();
}

void TftpTransfer::on_checked(Result<void> r) {
  if (!r) {
    int err = r.error().code;
    if (err == EXDEV) {
      srv->refuse(peer, 2, kTraversalRejected);
      return end("error", 0, kTraversalRejected);
    }
    auto refusal = tftp_write_refusal(err);
    srv->refuse(peer, refusal.code, refusal.message);
    return end("error", 0, "save failed: " + save_error_text(err));
  }
  loud = srv->loud(srv->writes, 2);
  if (*loud) start_event(0);
  send(build_tftp_ack(0));
  sends = 1;
  place.first_sent = Clock::now();
  arm_timer(ack_wait());
}

void TftpTransfer::save_failed(const Error& e) {
  auto refusal = tftp_write_refusal(e.code);
  send(build_tftp_error(refusal.code, refusal.message));
  end("error", received, "save failed: " + save_error_text(e.code));
}

void TftpTransfer::on_data(std::string_view d) {
  std::uint16_t n = 0;
  std::string_view payload;
  if (!tftp_data_view(d, n, payload)) {
    auto pkt = parse_tftp_packet(d);
    if (auto* err = std::get_if<TftpErrorPacket>(&pkt))
      end("error", received, "client aborted: " + err->message);
    return;
  }
  // Without a negotiated block size a block holds at most 512 bytes; a
  // longer one is no upload this server agreed to.
  if (payload.size() > kTftpBlock) {
    send(build_tftp_error(4, "illegal TFTP operation"));
    return end("error", received,
               fmt::format("illegal TFTP operation: DATA block of {} bytes, longer than {}", payload.size(),
                           kTftpBlock));
  }
  if (n != static_cast<std::uint16_t>(last + 1)) {
    // Our ACK was lost, or the client is ahead: it is alive all the same.
    send(build_tftp_ack(last));
    if (n == last) sends = std::min(sends, 3);
    return;
  }
  place.last_heard = Clock::now();
  if (received + payload.size() > limits().max_upload) {
    send(build_tftp_error(3, "disk full or allocation exceeded"));
    return end("error", received,
               fmt::format("upload larger than the {} MiB limit", limits().max_upload >> 20));
  }
  received += payload.size();
  last = n;
  if (n != 1) revived = false;  // the client heard the ACK of block 1
  sends = 0;
  bool final = payload.size() < kTftpBlock;
  // More follows: let the client send it while this block is stored.
  if (!final) {
    send(build_tftp_ack(last));
    sends = 1;
    arm_timer(ack_wait());
  }
  pending.append(payload);
  if (pending.size() >= kTftpChunk || final) store(final);
}

void TftpTransfer::store(bool final) {
  ++gen;  // no time-out while the disk has it
  unflushed += pending.size();
  bool writeback = unflushed >= kTftpWritebackEvery;
  if (writeback) unflushed = 0;
  off_loop(
      [f = save, data = std::exchange(pending, {}), writeback, final]() -> Result<void> {
        if (auto r = f->write(data); !r) return r;
        // Writing back as it comes leaves little for the final flush.
        if (writeback) f->start_writeback();
        if (final) return f->commit();
        return {};
      },
      [final](TftpTransfer& t, Result<void> r) {
        if (!r) return t.save_failed(r.error());
        if (!final) {
          t.arm_timer(t.ack_wait());
          return t.receive();
        }
        // The last block: acknowledged only once the file is safely saved,
        // so a failed save never looks like success to the device.
        t.send(build_tftp_ack(t.last));
        t.linger();
      });
}

void TftpTransfer::linger() {
  note = {"done", received, {}};
  save.reset();  // committed: nothing to remove
  report();
  place.finished = true;
  // As long as the client goes on sending its last block when unanswered.
  arm_timer(limits().wait * 2 * most_sends());
  receive();
}

void TftpTransfer::end(const char* status, std::uint64_t bytes, std::string error) {
  if (over) return;
  over = true;
  ++gen;
  timer.cancel();
  std::error_code ec;
  sock.close(ec);
  if (!reported) note = {status, bytes, std::move(error)};
  // Done: the address asked for no more than it took.
  if (status && std::string_view(status) == "done") srv->askers.completed(address, Clock::now());
  auto self = shared_from_this();  // the list may hold the last reference
  srv->release(*this);
  if (!busy) finish();
}

void TftpTransfer::finish() {
  if (save) {
    // The temporary goes before the event: whoever reads it finds no trace.
    // Removing it is file work too.
    busy = true;
    auto self = shared_from_this();
    auto drop = [self, ex = sock.get_executor(), f = std::exchange(save, nullptr)]() mutable {
      f.reset();
      asio::post(ex, [self] {
        self->busy = false;
        self->guarded([&] { self->finish(); });
      });
    };
    try {
      Runtime::get().spawn("tftp", std::move(drop));
      return;
    } catch (const std::exception&) {
      busy = false;
    }
  }
  file.reset();
  report();
}

void TftpTransfer::report() {
  if (reported || !note.status) return;
  reported = true;
  const App& app = *srv->cfg.app;
  const char* direction = write ? "write" : "read";
  if (started) {
    const std::string* err = note.error.empty() ? nullptr : &note.error;
    emit_tftp_transfer(app, id, filename, direction, peer_text, note.bytes, note.status, err);
  } else if (!loud) {
    srv->report_unanswered(write, filename, peer_text, note.error);
  } else {
    srv->hold(srv->summary(write), filename, peer_text, note.error);
    srv->arm_summaries();
  }
}

// --- Shared pieces ----------------------------------------------------------

int tftp_transfer_socket(const TftpPeer& peer) {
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

std::string tftp_address_of(const TftpPeer& peer) { return tftp_address_key(peer.addr); }

std::optional<std::uint64_t> tftp_peer_id(const TftpPeer& peer) {
  if (peer.addr.ss_family != AF_INET) return std::nullopt;
  const auto& in = reinterpret_cast<const sockaddr_in&>(peer.addr);
  return std::uint64_t{ntohl(in.sin_addr.s_addr)} << 16 | ntohs(in.sin_port);
}

std::string tftp_peer_key(const TftpPeer& peer) {
  std::string key = tftp_address_key(peer.addr);
  std::uint16_t port = peer.addr.ss_family == AF_INET6
                           ? reinterpret_cast<const sockaddr_in6&>(peer.addr).sin6_port
                           : reinterpret_cast<const sockaddr_in&>(peer.addr).sin_port;
  key.append(reinterpret_cast<const char*>(&port), sizeof port);
  return key;
}

namespace {
// IPv4, any address, `port` (0: the system's choice), shared with the
// server's other transfer sockets.
int shared_port_socket(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}
}  // namespace

int tftp_opener_socket() { return shared_port_socket(0); }

int tftp_connected_socket(const TftpPeer& peer, std::uint16_t port) {
  // The listener is IPv4 only, and so are its clients.
  if (peer.addr.ss_family != AF_INET || port == 0) return -1;
  int fd = shared_port_socket(port);
  if (fd < 0) return -1;
  // Connected, it takes its client's datagrams before the opener does.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer.addr), peer.len) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

namespace {
void send_from_fresh_socket(const TftpPeer& peer, const char* bytes, std::size_t size) {
  UniqueFd s(tftp_transfer_socket(peer));
  if (s.get() < 0) return;
  ::sendto(s.get(), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&peer.addr),
           peer.len);
}
}  // namespace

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

}  // namespace vx
