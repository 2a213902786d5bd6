#pragma once
// The running server and its transfers as they see each other: the
// service (listener, places, start and stop) in service.cpp, each
// transfer's protocol in transfer.cpp, who gets a place in admission.cpp.
// Everything here runs on the TFTP loop's one thread: nothing is locked.
#include <array>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tftp/admission.hpp"
#include "tftp/transfer.hpp"
#include "util/atomic_save.hpp"
#include "util/result.hpp"

namespace vx {

struct TftpTransfer;

// A UDP socket on the client's family with a system-chosen port, or -1.
int tftp_transfer_socket(const TftpPeer& peer);
// The socket that every request's first packet goes out from, and that
// hears each client's first answer: IPv4, any address, a system-chosen
// port that transfers share once answered, or -1.
int tftp_opener_socket();
// A transfer's socket of its own: on the opener's port, connected to its
// client, so that the client's datagrams come to it alone; or -1.
int tftp_connected_socket(const TftpPeer& peer, std::uint16_t port);
// The client's address and port, as transfers are found by them.
std::string tftp_peer_key(const TftpPeer& peer);
// The client's address without its port, as admission counts it.
std::string tftp_address_of(const TftpPeer& peer);
// An IPv4 client's address and port in one number, as dropped requests are
// remembered by them; none for another family.
std::optional<std::uint64_t> tftp_peer_id(const TftpPeer& peer);

struct TftpService::Server : std::enable_shared_from_this<TftpService::Server> {
  Server(asio::io_context& io, Config c, TftpPlaces places);

  asio::ip::udp::socket sock;
  // Unconnected: first packets go out from it, first answers come to it.
  asio::ip::udp::socket opener;
  std::uint16_t opener_port = 0;
  std::array<char, 1024> obuf{};
  asio::ip::udp::endpoint ofrom;
  // Every transfer by its client's address and port.
  std::unordered_map<std::string, TftpTransfer*> by_peer;
  Config cfg;
  TftpBounds bounds;
  std::function<void(const std::string&)> died;
  bool stopped = false;
  std::array<char, 1024> buf{};
  asio::ip::udp::endpoint from;
  std::list<std::shared_ptr<TftpTransfer>> transfers;  // in order of arrival
  TftpAskers askers;
  TftpSummary refused_writes, reads, writes;
  asio::steady_timer summary_timer;
  std::optional<TftpClock::time_point> summary_due;

  const TftpLimits& limits() const { return cfg.limits; }
  TftpSummary& summary(bool write) { return write ? writes : reads; }
  void fault([[maybe_unused]] std::string_view where) const {
#ifdef VX_TFTP_FAULTS
    if (limits().fault) limits().fault(where);
#endif
  }

  void receive();
  void receive_answers();
  // A datagram to the opener: the first answer of a waiting transfer.
  void on_answer(const TftpPeer& peer, std::string_view d);
  void handle(const TftpPeer& peer, std::string_view bytes);
  // A client that repeats its request before it heard the first answer
  // hears that answer again; true when the peer `key` names has such a
  // transfer.
  bool repeated(const std::string& key, bool write, const std::string& filename);
  void refuse_write(const TftpPeer& peer, const std::string& filename);
  // Whether an event about a request no client answered may go out now.
  bool loud(TftpSummary& s, std::size_t cost);
  // An event about a request no client answered, or its count.
  void report_unanswered(bool write, const std::string& filename, const std::string& peer,
                         const std::string& error);
  void hold(TftpSummary& s, const std::string& filename, const std::string& peer, const std::string& error);
  void emit_summary(const char* direction, const std::optional<TftpSummary::Report>& r) const;
  void arm_summaries();
  void stop_now();
  // The listening socket cannot be used any more: the server stops and
  // says why.
  void die(const std::string& why);
  // One ERROR to a client that gets no transfer: from a fresh socket, or
  // from the listening one when no socket is left to make, so that it is
  // never left waiting in silence.
  void refuse(const TftpPeer& peer, std::uint16_t code, std::string_view message);

  // The places admission judges, kept as transfers come and go: each
  // address's, and the answered ones.
  std::unordered_map<std::string, TftpHeld> by_address;
  TftpHeld answered_places;
  // Reads waiting for their file's first block, by file.
  std::unordered_map<std::string, std::vector<std::weak_ptr<TftpTransfer>>> first_reads;
  void read_first(TftpTransfer& t);
  void first_read(const std::string& rel, const Result<TftpFirstBlock>& r);
  // The transfer waiting longest for its first answer, or none.
  const TftpPlace* oldest_waiting() const;
  // Ends the transfers a verdict gives up.
  void apply(const TftpVerdict& v);
  // The client answered for the first time; false when there is no place.
  bool answered(TftpTransfer& t);
  void release(TftpTransfer& t);
  // A new transfer's place in the lists, its request come at `arrived`.
  void enlist(const std::shared_ptr<TftpTransfer>& t, TftpClock::time_point arrived);

  // Requests given up before their client answered.
  TftpDropped dropped;
  // `t` is given up, without a word, before its client answered: pushed out
  // of the line, or past its schedule. It is kept in `dropped`.
  void remember(const TftpTransfer& t);
  // A datagram to the opener from a client with no transfer: the late
  // first answer of a request given up unanswered brings it back, with a
  // place like any first answer; anything else is not answered.
  void revive(const TftpPeer& peer, std::string_view d);
};

struct TftpTransfer : std::enable_shared_from_this<TftpTransfer> {
  using Server = TftpService::Server;
  using Clock = TftpClock;
  TftpTransfer(std::shared_ptr<Server> s, bool w, std::string name, const TftpPeer& p, std::string relative);

  std::shared_ptr<Server> srv;
  const bool write;
  const std::string filename;
  const TftpPeer peer;
  const std::string peer_text;
  const std::uint64_t id = next_tftp_transfer_id();
  const std::string address;  // the client's address without its port
  const std::string peer_key;
  const std::string rel;
  // Open once the client has answered; until then the server's opener
  // speaks for it.
  asio::ip::udp::socket sock;
  asio::steady_timer timer;
  std::vector<char> buf;
  unsigned gen = 0;  // a timer set before this number changed has nothing to say
  // Its entry in the server's list, so that leaving it costs the same
  // however long the line of a flood is.
  std::optional<std::list<std::shared_ptr<TftpTransfer>>::iterator> listed;

  // Its place; `place.address` views `address`.
  TftpPlace place;
  // Whether its events go out one by one (judged once, when it would start).
  std::optional<bool> loud;
  bool started = false;
  bool over = false;
  bool busy = false;      // a file job of its own runs on the pool
  bool reported = false;  // its closing event went out
  // Its client answered when every answered place was taken: it waits on
  // in the line, and is told "busy" should its time run out there.
  bool kept_waiting = false;
  // Brought back by a late first answer after it was given up unanswered:
  // until its client acknowledges what was sent since, it sends only in
  // answer to the client's packets, one for each at most, and is given up
  // in silence, so that a forged source's late packet costs one packet,
  // never a retransmit schedule.
  bool revived = false;
  struct Note {
    const char* status = nullptr;  // none: ends without an event
    std::uint64_t bytes = 0;
    std::string error;
  } note;
  int sends = 0;  // of the packet waiting for its answer
  Clock::time_point last_sent{};

  // A read.
  TftpFirstBlock first;
  std::shared_ptr<UniqueFd> file;
  std::string chunk;  // the file's bytes from chunk_at on
  std::uint64_t chunk_at = 0;
  bool chunk_short = false;  // the file ends within the chunk
  std::string datagram;      // the DATA out, waiting for its ACK
  bool in_flight = false;
  std::uint16_t block = 1;
  std::uint64_t offset = 0;  // acknowledged

  // A write.
  std::shared_ptr<AtomicFile> save;
  std::string pending;
  std::uint64_t received = 0, unflushed = 0;
  std::uint16_t last = 0;

  const TftpLimits& limits() const { return srv->limits(); }
  // How long an upload waits for DATA before it sends its ACK again: a
  // third of the wait the first two times, so that a lost ACK is mended
  // before the client's own time-out; then twice the wait. A client that
  // hears a repeated ACK takes it as no answer and begins its time-out
  // anew: a gap longer than its retransmit (a few seconds) lets its own
  // repeat of a lost DATA come.
  std::chrono::milliseconds ack_wait() const { return sends <= 2 ? limits().wait / 3 : limits().wait * 2; }
  // How long a download's block waits for its ACK after its send, or after
  // its place in the schedule when it is not sent: a wait, and after the
  // last, until twice the schedule has passed. A client sends its ACK again
  // for about that long (tftp-hpa 25 s), and an upload's ACK waits as long:
  // a download whose client's ACKs were lost, the first included, is not
  // given up while that client still asks.
  std::chrono::milliseconds block_wait() const {
    return sends >= limits().sends ? limits().wait * (limits().sends + 1) : limits().wait;
  }
  // Sends of the packet waiting for an answer before the transfer gives
  // up: an upload's two quick repeats come on top of the schedule.
  int most_sends() const { return write ? limits().sends + 2 : limits().sends; }

  void begin();
  bool open_socket();
  // No socket of its own to be had (the descriptors are spent): the client
  // is told "busy" all the same.
  void no_socket();
  // From its own socket, or the opener's while it has none; false when
  // the datagram did not go.
  bool send(std::string_view bytes);
  // Its client's first answer, which came to the opener.
  void on_first_answer(std::string_view d);
  // The late first answer `d` of the request `e` remembers, given a place:
  // the transfer goes on from there.
  void revive(const TftpDropped::Entry& e, std::string_view d);
  // The client asked anew from the same port: this transfer is over,
  // without a word to it.
  void left();
  // Sends again what waits for the client's answer, its request repeated.
  void repeat_first();
  void receive();
  void on_received(const std::error_code& ec, std::size_t n);
  void on_datagram(std::string_view d);
  void on_timer();
  void arm_timer(std::chrono::milliseconds after);
  void start_event(std::uint64_t bytes);

  // A read.
  void on_first(Result<TftpFirstBlock> r);
  void send_block();
  void next_block();
  // A write.
  void on_checked(Result<void> r);
  void on_data(std::string_view d);
  void store(bool final);
  void save_failed(const Error& e);
  // Saved and acknowledged: it stays a while to acknowledge the last block
  // again should the client not have heard it, holding no place another
  // transfer needs.
  void linger();

  // Ends the transfer: `status` "done" or "error", or none (no event).
  void end(const char* status, std::uint64_t bytes, std::string error = {});
  // Given up by its server (for a newcomer, with what its client is told;
  // or the server stopped): the client hears why from the transfer's own
  // port.
  void cut(const char* told);
  void finish();
  void report();
  void fail(const char* what) noexcept;

  // Runs a completion of this transfer: whatever escapes it ends the
  // transfer with an error event, and frees its socket and its place.
  template <class F>
  void guarded(F&& f) noexcept {
    try {
      f();
    } catch (const std::exception& e) {
      fail(e.what());
    } catch (...) {
      fail(nullptr);
    }
  }

  // Runs `work` on the runtime's pool and `done` with its result back on
  // the loop, unless the transfer has ended meanwhile.
  template <class Work, class Done>
  void off_loop(Work work, Done done);
};

}  // namespace vx
