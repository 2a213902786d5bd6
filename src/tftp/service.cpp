// The service: the listener, the places its transfers hold, and the start
// and stop of a server.
#include <fmt/format.h>
#include <sys/socket.h>

#include <algorithm>
#include <asio/post.hpp>
#include <cerrno>
#include <cstring>
#include <future>
#include <new>
#include <utility>

#include "core/lookup_loop.hpp"
#include "tftp/packet.hpp"
#include "tftp/running.hpp"
#include "util/open_files.hpp"
#include "util/os_error.hpp"
#include "util/udp.hpp"

namespace vx {

namespace {

// The TFTP servers' event loop, apart from the look-ups' so that neither
// waits behind the other's bursts.
LookupLoop& tftp_loop() {
  static auto* loop = new LookupLoop();
  return *loop;
}

constexpr const char* kTftpWritesDisabled = "writes disabled on this server";

std::string refused_writes_text(const std::string&, std::uint64_t more) {
  return fmt::format("{} ({} more write requests refused)", kTftpWritesDisabled, more);
}
std::string unanswered_reads_text(const std::string& last, std::uint64_t more) {
  return fmt::format("{} ({} more read requests dropped or refused)", last, more);
}
std::string unanswered_writes_text(const std::string& last, std::uint64_t more) {
  return fmt::format("{} ({} more write requests dropped or refused)", last, more);
}

}  // namespace

TftpService::Server::Server(asio::io_context& io, Config c, TftpPlaces places)
    : sock(io),
      opener(io),
      cfg(std::move(c)),
      // A client asks once a transfer and again on its own time-out; even a
      // host booting its share of transfers at once asks far less.
      bounds{places.answered, places.waiting, cfg.limits.max_per_address, cfg.limits.wait,
             4.0 * static_cast<double>(std::max<std::size_t>(cfg.limits.max_per_address, 1))},
      refused_writes(1, refused_writes_text),
      reads(8, unanswered_reads_text),
      writes(8, unanswered_writes_text),
      summary_timer(io) {}

// --- Places -----------------------------------------------------------------

const TftpPlace* TftpService::Server::oldest_waiting() const {
  for (const auto& t : transfers)
    if (!t->place.answered) return &t->place;
  return nullptr;
}

void TftpService::Server::apply(const TftpVerdict& v) {
  // Each leaves the lists as it ends: hold them first.
  std::vector<std::shared_ptr<TftpTransfer>> cut;
  for (const auto& c : v.cuts)
    cut.push_back(
        const_cast<TftpTransfer*>(static_cast<const TftpTransfer*>(c.place->owner))->shared_from_this());
  for (std::size_t i = 0; i < cut.size(); ++i) cut[i]->guarded([&] { cut[i]->cut(v.cuts[i].told); });
}

bool TftpService::Server::answered(TftpTransfer& t) {
  if (t.over) return false;
  auto now = TftpClock::now();
  auto v = tftp_admit_answer(answered_places, t.place, askers, bounds, now);
  if (!v.ok) return false;
  apply(v);
  if (t.over) return false;
  t.place.answered = true;
  t.place.last_heard = now;
  answered_places.push_back(&t.place);
  return true;
}

void TftpService::Server::enlist(const std::shared_ptr<TftpTransfer>& t, TftpClock::time_point arrived) {
  t->place.arrived = arrived;
  t->place.owner = t.get();
  t->listed = transfers.insert(transfers.end(), t);
  by_peer[t->peer_key] = t.get();
  by_address[t->address].push_back(&t->place);
}

void TftpService::Server::release(TftpTransfer& t) {
  if (auto it = by_peer.find(t.peer_key); it != by_peer.end() && it->second == &t) by_peer.erase(it);
  std::erase(answered_places, &t.place);
  if (auto it = by_address.find(t.address); it != by_address.end()) {
    std::erase(it->second, &t.place);
    if (it->second.empty()) by_address.erase(it);
  }
  if (auto at = std::exchange(t.listed, std::nullopt)) transfers.erase(*at);
}

// --- First answers ----------------------------------------------------------

namespace {

// Failures of a server socket that will not pass by themselves.
bool socket_gone(int err) { return err == EBADF || err == ENOTSOCK || err == EINVAL || err == EFAULT; }

TftpPeer peer_of(const asio::ip::udp::endpoint& from) {
  TftpPeer peer;
  peer.len = static_cast<socklen_t>(std::min<std::size_t>(from.size(), sizeof peer.addr));
  std::memcpy(&peer.addr, from.data(), peer.len);
  return peer;
}

}  // namespace

void TftpService::Server::receive_answers() {
  opener.async_receive_from(
      asio::buffer(obuf), ofrom, [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
        if (self->stopped) return;
        if (ec) {
          if (socket_gone(ec.value())) return self->die(os_error_text(ec.value()));
        } else {
          TftpPeer peer = peer_of(self->ofrom);
          try {
            self->on_answer(peer, std::string_view(self->obuf.data(), std::min(n, self->obuf.size())));
          } catch (const std::exception&) {
            // That datagram is lost; its transfer, if any, ended by itself.
          }
        }
        if (self->stopped) return;
        try {
          self->receive_answers();
        } catch (const std::exception& e) {
          self->die(e.what());
        }
      });
}

void TftpService::Server::on_answer(const TftpPeer& peer, std::string_view d) {
  auto it = by_peer.find(tftp_peer_key(peer));
  // No transfer of this peer (over, given up, or never asked for): only the
  // late first answer of a request given up unanswered has a word back.
  if (it == by_peer.end()) return revive(peer, d);
  auto t = it->second->shared_from_this();
  // Came just before its socket of its own was connected: a repeat.
  if (t->place.answered) return;
  t->guarded([&] { t->on_first_answer(d); });
}

void TftpService::Server::remember(const TftpTransfer& t) {
  auto id = tftp_peer_id(t.peer);
  if (!id) return;
  // Twice the schedule it would have waited through, and a whole one after
  // it was given up: about as long as a client goes on sending its answer
  // again (tftp-hpa: 25 s).
  auto schedule = limits().wait * limits().sends;
  dropped.remember(*id, {t.write, t.filename, t.first.stamp, t.place.arrived,
                         std::max(t.place.first_sent + 2 * schedule, TftpClock::now() + schedule)});
}

void TftpService::Server::revive(const TftpPeer& peer, std::string_view d) {
  auto id = tftp_peer_id(peer);
  if (!id) return;
  auto now = TftpClock::now();
  const auto* e = dropped.find(*id, now);
  if (!e) return;
  auto pkt = parse_tftp_packet(d);
  if (std::holds_alternative<TftpErrorPacket>(pkt)) return dropped.forget(*id);  // the client gave up
  // Only the answer to what it was sent: the ACK of block 1, or DATA 1.
  auto* ack = std::get_if<TftpAck>(&pkt);
  auto* data = std::get_if<TftpData>(&pkt);
  if (e->write ? !(data && data->block == 1) : !(ack && ack->block == 1)) return;
  // A file of one block: the client has it all.
  if (!e->write && e->stamp.size < kTftpBlock) return dropped.forget(*id);
  auto checked = check_tftp_filename(e->filename);
  if (!checked) return dropped.forget(*id);
  auto address = tftp_address_of(peer);
  // Within its address's share, as a request.
  if (auto own = by_address.find(address);
      own != by_address.end() &&
      static_cast<std::size_t>(std::ranges::count_if(
          own->second, [](const TftpPlace* p) { return !p->finished; })) >= bounds.per_address)
    return;
  TftpPlace me;
  me.address = address;
  me.arrived = e->arrived;
  auto v = tftp_admit_answer(answered_places, me, askers, bounds, now);
  // No place: nothing is sent, and the client's next repeat may find one.
  if (!v.ok) return;
  auto entry = dropped.take(*id);
  apply(v);
  auto t = std::make_shared<TftpTransfer>(shared_from_this(), entry.write, entry.filename, peer,
                                          std::move(checked->relative));
  enlist(t, entry.arrived);
  t->guarded([&] { t->revive(entry, d); });
}

// --- The listener -----------------------------------------------------------

void TftpService::Server::receive() {
  sock.async_receive_from(
      asio::buffer(buf), from, [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
        if (self->stopped) return;
        if (ec) {
          if (socket_gone(ec.value())) return self->die(os_error_text(ec.value()));
        } else {
          TftpPeer peer = peer_of(self->from);
          try {
            self->fault("request");
            self->handle(peer, std::string_view(self->buf.data(), std::min(n, self->buf.size())));
          } catch (const std::bad_alloc&) {
            // Out of memory for one request: the peer hears so, the server goes on.
            send_tftp_out_of_memory(peer);
          } catch (const std::exception& e) {
            // That request is lost, not the server: its transfer, if any,
            // has ended by itself, and the client hears why.
            try {
              self->refuse(peer, 0, fmt::format("internal error: {}", e.what()));
            } catch (const std::exception&) {
            }
          }
        }
        // One datagram a turn: the transfers' own answers and timers come
        // in between, however fast requests arrive.
        if (self->stopped) return;
        try {
          self->fault("listener");
          self->receive();
        } catch (const std::exception& e) {
          // Never "running" while deaf.
          self->die(e.what());
        }
      });
}

void TftpService::Server::die(const std::string& why) {
  if (stopped) return;
  try {
    stop_now();
  } catch (const std::exception&) {
    stopped = true;
  }
  if (died) died(why);
}

void TftpService::Server::refuse(const TftpPeer& peer, std::uint16_t code, std::string_view message) {
  auto bytes = build_tftp_error(code, message);
  UniqueFd s(tftp_transfer_socket(peer));
  int fd = s.get() >= 0 ? s.get() : sock.native_handle();
  if (fd < 0) return;
  ::sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&peer.addr), peer.len);
}

bool TftpService::Server::repeated(const std::string& key, bool write, const std::string& filename) {
  // A peer's newer request ends its older transfer: one at most to find.
  auto it = by_peer.find(key);
  if (it == by_peer.end()) return false;
  auto t = it->second->shared_from_this();
  if (t->place.answered || t->write != write || t->filename != filename) return false;
  t->guarded([&] { t->repeat_first(); });
  return true;
}

void TftpService::Server::handle(const TftpPeer& peer, std::string_view bytes) {
  auto pkt = parse_tftp_packet(bytes);
  auto* req = std::get_if<TftpRequest>(&pkt);
  if (!req) return refuse(peer, 4, "illegal TFTP operation");
  if (req->write && !cfg.writable) return refuse_write(peer, req->filename);
  auto checked = check_tftp_filename(req->filename);
  if (!checked) {
    refuse(peer, 2, checked.error().text);
    return report_unanswered(req->write, req->filename, tftp_peer_text(peer), checked.error().text);
  }
  auto address = tftp_address_of(peer);
  auto now = TftpClock::now();
  askers.asked(address, now);
  // The client asks anew: what it asked before from that port is past.
  if (auto id = tftp_peer_id(peer)) dropped.forget(*id);
  auto key = tftp_peer_key(peer);
  // Its first answer was lost: the client asks again from the same port.
  if (repeated(key, req->write, req->filename)) return;
  // A new request from a port with a transfer: the client has left that one.
  if (auto it = by_peer.find(key); it != by_peer.end()) {
    auto old = it->second->shared_from_this();
    old->guarded([&] { old->left(); });
  }
  // Beyond the bounds the request is answered and forgotten: a flood costs
  // one datagram each, never a socket or a file.
  auto own = by_address.find(address);
  auto verdict = tftp_admit_request(own == by_address.end() ? TftpHeld{} : own->second,
                                    transfers.size() - answered_places.size(), oldest_waiting(),
                                    askers.count(address, now), bounds);
  if (!verdict.ok) return refuse(peer, 0, verdict.refusal);
  apply(verdict);
  auto t = std::make_shared<TftpTransfer>(shared_from_this(), req->write, req->filename, peer,
                                          std::move(checked->relative));
  enlist(t, now);
  t->guarded([&] { t->begin(); });
}

// --- Events about requests no client answered -------------------------------

bool TftpService::Server::loud(TftpSummary& s, std::size_t cost) {
  std::optional<TftpSummary::Report> due;
  bool out = s.loud(TftpClock::now(), cost, due);
  emit_summary(&s == &reads ? "read" : "write", due);
  return out;
}

void TftpService::Server::hold(TftpSummary& s, const std::string& filename, const std::string& peer,
                               const std::string& error) {
  emit_summary(&s == &reads ? "read" : "write", s.hold(filename, peer, error));
}

void TftpService::Server::emit_summary(const char* direction,
                                       const std::optional<TftpSummary::Report>& r) const {
  if (r)
    emit_tftp_transfer(*cfg.app, next_tftp_transfer_id(), r->filename, direction, r->peer, 0, "error",
                       &r->error);
}

void TftpService::Server::refuse_write(const TftpPeer& peer, const std::string& filename) {
  refuse(peer, 2, "writes disabled");
  if (loud(refused_writes, 1)) {
    std::string error = kTftpWritesDisabled;
    emit_tftp_transfer(*cfg.app, next_tftp_transfer_id(), filename, "write", tftp_peer_text(peer), 0, "error",
                       &error);
  } else {
    hold(refused_writes, filename, tftp_peer_text(peer), kTftpWritesDisabled);
  }
  arm_summaries();
}

void TftpService::Server::report_unanswered(bool write, const std::string& filename, const std::string& peer,
                                            const std::string& error) {
  auto& s = summary(write);
  if (loud(s, 1))
    emit_tftp_transfer(*cfg.app, next_tftp_transfer_id(), filename, write ? "write" : "read", peer, 0,
                       "error", &error);
  else
    hold(s, filename, peer, error);
  arm_summaries();
}

void TftpService::Server::arm_summaries() {
  std::optional<TftpClock::time_point> due;
  for (auto* s : {&refused_writes, &reads, &writes})
    if (auto d = s->due(); d && (!due || *d < *due)) due = d;
  if (!due || stopped || (summary_due && *summary_due <= *due)) return;
  summary_due = due;
  summary_timer.expires_at(*due);
  summary_timer.async_wait([self = shared_from_this()](const std::error_code& ec) {
    if (ec || self->stopped) return;
    self->summary_due.reset();
    try {
      auto now = TftpClock::now();
      self->emit_summary("write", self->refused_writes.flush(now));
      self->emit_summary("read", self->reads.flush(now));
      self->emit_summary("write", self->writes.flush(now));
      self->arm_summaries();
    } catch (const std::exception&) {
      // A count not reported now is reported with the next one.
    }
  });
}

void TftpService::Server::stop_now() {
  if (stopped) return;
  stopped = true;
  std::error_code ec;
  sock.close(ec);
  summary_timer.cancel();
  auto all = transfers;  // each leaves the list as it ends
  // Those waiting for a first answer are told from the opener.
  for (auto& t : all) t->guarded([&] { t->cut(kTftpStopped); });
  opener.close(ec);
  try {
    emit_summary("write", refused_writes.stop());
    emit_summary("read", reads.stop());
    emit_summary("write", writes.stop());
  } catch (const std::exception&) {
    // A count not reported: the server has stopped all the same.
  }
}

// --- The service ------------------------------------------------------------

TftpPlaces tftp_places(const TftpLimits& limits, std::uint64_t open_files) {
  std::uint64_t reserve = std::min(kTftpDescriptorReserve, open_files / 4);
  std::uint64_t left = open_files - reserve;
  TftpPlaces p;
  p.answered = limits.max_transfers ? limits.max_transfers
                                    : static_cast<std::size_t>(std::clamp<std::uint64_t>(left / 4, 8, 1024));
  p.waiting = limits.max_opening ? limits.max_opening : kTftpMostWaiting;
  return p;
}

std::shared_ptr<TftpService> TftpService::start(UniqueFd fd, Config config,
                                                std::function<void(const std::string&)> died) {
  auto& loop = tftp_loop();
  auto places = tftp_places(config.limits, open_file_limit());
  auto srv = std::make_shared<Server>(loop.context(), std::move(config), places);
  srv->died = std::move(died);
  std::error_code ec;
  srv->sock.assign(asio::ip::udp::v4(), fd.get(), ec);
  if (ec) throw std::system_error(ec);
  fd.release();
  UniqueFd opener(tftp_opener_socket());
  if (opener.get() < 0) throw std::system_error(errno, std::generic_category());
  srv->opener_port = local_port(opener.get(), 0);
  srv->opener.assign(asio::ip::udp::v4(), opener.get(), ec);
  if (ec) throw std::system_error(ec);
  opener.release();
  asio::post(loop.context(), [srv] {
    try {
      srv->receive_answers();
      srv->receive();
    } catch (const std::exception& e) {
      srv->die(e.what());
    }
  });
  return std::shared_ptr<TftpService>(new TftpService(std::move(srv)));
}

void TftpService::stop() {
  auto& loop = tftp_loop();
  if (loop.on_loop()) return server_->stop_now();
  auto closed = std::make_shared<std::promise<void>>();
  auto done = closed->get_future();
  asio::post(loop.context(), [srv = server_, closed] {
    // The caller waits for this whatever happens.
    try {
      srv->stop_now();
    } catch (const std::exception&) {
    }
    closed->set_value();
  });
  // Nothing on the loop blocks, so this is a turn of it.
  done.wait();
}

TftpService::~TftpService() {
  // Its stop handle is gone unsent: the server ends all the same.
  asio::post(tftp_loop().context(), [srv = server_] { srv->stop_now(); });
}

}  // namespace vx
