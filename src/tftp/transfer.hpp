#pragma once
// One transfer per accepted request: the client downloads (read) or uploads
// (write) through a socket of the transfer's own, lock-step, 512-byte blocks.
// Until the client first answers, the transfer waits in its server's
// listener; from then on it is a task of its own.
// Neither holds the file in memory: a download reads block by block, an
// upload is written as it arrives to the temporary that replaces the file.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.hpp"
#include "tftp/files.hpp"
#include "util/atomic_save.hpp"
#include "util/fd.hpp"

namespace vx {

struct TftpPeer {
  sockaddr_storage addr{};
  socklen_t len = 0;
};

// Timing and limits, the application's settings of this type; a server
// takes them when it starts. Tests shorten the wait.
struct TftpLimits {
  std::chrono::milliseconds wait{3000};
  int sends = 5;
  std::uint64_t max_upload = 256ull << 20;
  // Transfers whose client has answered, running at once; a request beyond
  // them is answered "server busy".
  std::size_t max_transfers = 64;
  // Requests whose client has not answered yet. Each holds a socket and its
  // file while its server's listener waits for the answer, no thread, so
  // there is room for a flood's worth of them.
  std::size_t max_opening = 512;
  // How long a new transfer keeps its place for its first answer even when
  // newer requests want it: a round trip on any network a device is
  // served over. Past its first retransmit it has had its chance.
  std::chrono::milliseconds first_round_trip{200};
  // Transfers of one client address at once, so that one host cannot hold
  // every place.
  std::size_t max_per_address = 4;
};

inline constexpr const char* kTftpBusy = "server busy, try again later";
inline constexpr const char* kTftpTooManyFromAddress =
    "too many transfers from this address, try again later";
inline constexpr const char* kTftpStopped = "server stopped";
// The longest DATA payload without a negotiated block size.
inline constexpr std::size_t kTftpBlock = 512;

// One transfer's place among its server's transfers.
class TftpSlot {
 public:
  enum class End { Running, Stopped, Dropped };
  explicit TftpSlot(std::string address) : address_(std::move(address)) {}
  // The client has answered again: the transfer keeps its place while its
  // client goes on answering.
  void heard() { last_heard_ = Clock::now().time_since_epoch().count(); }
  // The transfer's first datagram went out now, or once more.
  void sent_first() { first_sent_ = Clock::now().time_since_epoch().count(); }
  void resent_first() { resent_ = true; }
  End end() const { return end_.load(); }
  // The transfer's socket, so that ending it wakes its wait. False when the
  // transfer has already been ended.
  bool attach(int fd);
  void detach();

 private:
  friend class TftpTransfers;
  using Clock = std::chrono::steady_clock;
  void finish(End why);
  // How long the client has been silent since it last answered.
  Clock::duration silent(Clock::time_point now) const {
    return now - Clock::time_point(Clock::duration(last_heard_.load()));
  }
  // Whether a newer request may take the place of this one, which has not
  // been answered: once it has been sent again, or its first round trip is over.
  bool had_its_chance(Clock::time_point now, Clock::duration round_trip) const {
    auto sent = first_sent_.load();
    return resent_ || (sent && now - Clock::time_point(Clock::duration(sent)) >= round_trip);
  }
  std::mutex mu_;
  int fd_ = -1;
  const std::string address_;
  bool answered_ = false;  // under the server's lock
  std::atomic<Clock::rep> last_heard_{0};
  std::atomic<Clock::rep> first_sent_{0};
  std::atomic<bool> resent_{false};
  std::atomic<End> end_{End::Running};
};

// The transfers of one server: a few per client address, a fixed number
// whose client has answered and a larger number waiting for their first
// answer. A request from an address at its bound replaces that address's
// oldest unanswered transfer. When every place for a new transfer is taken,
// the newcomer replaces the oldest that has had its chance to be answered
// (resent, or past its first round trip), or goes unanswered: requests from
// forged addresses, however fast, cannot keep real clients out, and a real
// client keeps its place for its first answer. A transfer that has been
// answered is never replaced by a newcomer, unless every answered place is
// taken and its client has then been silent for a whole wait: clients that
// answer once and then fall silent cannot hold the server either.
class TftpTransfers {
 public:
  explicit TftpTransfers(const TftpLimits& limits) : limits_(limits) {}
  const TftpLimits& limits() const { return limits_; }
  struct Admission {
    std::shared_ptr<TftpSlot> slot;
    // The ERROR text when there is no slot; none when the request goes
    // unanswered.
    const char* refusal = nullptr;
  };
  Admission admit(const sockaddr_storage& client);
  // The client answered for the first time: the transfer takes an answered
  // place. False when there is none for it.
  bool answered(const std::shared_ptr<TftpSlot>& slot);
  void release(const std::shared_ptr<TftpSlot>& slot);
  // Ends every transfer and admits no more (the server stopped).
  void stop_all();

 private:
  using Slots = std::vector<std::shared_ptr<TftpSlot>>;
  void drop(Slots::iterator victim);
  // Whether there is room among the answered for one more, once `make`
  // drops the one that has to go for it.
  bool room_for_answered(TftpSlot::Clock::time_point now, bool make);
  std::mutex mu_;
  TftpLimits limits_;
  bool stopped_ = false;
  Slots slots_;  // in order of arrival
};

// A number no other transfer of this process has: every event of one
// transfer carries it, so the log can update that transfer's row.
std::uint64_t next_tftp_transfer_id();

struct TftpTransferInput {
  std::shared_ptr<ServedDir> dir;
  std::string filename;  // as the client sent it
  TftpPeer peer;
  AppHandle app;
  std::shared_ptr<TftpTransfers> transfers;
  std::shared_ptr<TftpSlot> slot;
  std::uint64_t id = next_tftp_transfer_id();
};

// A transfer from its request until its client first answers. It waits in
// its server's listener, not on a thread, so that requests from sources that
// never answer cost a socket each and no thread.
struct TftpOpening {
  TftpOpening(TftpTransferInput input, bool w) : in(std::move(input)), write(w) {}
  // Gives its place back.
  ~TftpOpening();
  TftpOpening(const TftpOpening&) = delete;
  TftpOpening& operator=(const TftpOpening&) = delete;
  TftpTransferInput in;
  bool write;
  UniqueFd sock;                     // connected to the client
  TftpFile file;                     // what a read sends
  std::unique_ptr<AtomicFile> save;  // what a write saves to
  std::string first;                 // DATA 1 or ACK 0
  int sends = 0;
  std::chrono::steady_clock::time_point deadline;  // of the wait for the answer
};

// Confines the name, opens the file or begins the save, and sends the first
// datagram. Null when the transfer ended there (its client and the front end
// have been told).
std::unique_ptr<TftpOpening> tftp_open_transfer(TftpTransferInput in, bool write);
// The wait for the first answer is over (its deadline, or a receive
// failure): sends again, or ends the transfer. False once it has ended.
bool tftp_opening_timed_out(TftpOpening& o);
// Ends a transfer before its client answered: dropped or stopped, or
// refused with `refusal` (an ERROR to the client, and the event's text).
void tftp_end_opening(TftpOpening& o, const char* refusal = nullptr);
// The rest of the transfer, from the client's first datagram; blocks until
// the transfer ends.
void tftp_run_transfer(TftpOpening& o, std::string first_answer);

// The ERROR an upload gets for a save that failed with `err` (an errno or
// kNotRegularFile): its RFC 1350 code and the reason.
struct TftpRefusal {
  std::uint16_t code;
  const char* message;
};
TftpRefusal tftp_write_refusal(int err);

// "192.0.2.7:51000" or "[2001:db8::1]:51000".
std::string tftp_peer_text(const TftpPeer& peer);
// One ERROR datagram from a fresh socket; failures ignored.
void send_tftp_error(const TftpPeer& peer, std::uint16_t code, std::string_view message);
// ERROR 3 "allocation exceeded", sent without allocating memory.
void send_tftp_out_of_memory(const TftpPeer& peer);
void emit_tftp_transfer(const App& app, std::uint64_t id, const std::string& filename, const char* direction,
                        const std::string& peer, std::uint64_t bytes, const char* status,
                        const std::string* error);

}  // namespace vx
