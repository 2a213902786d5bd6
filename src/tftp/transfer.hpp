#pragma once
// One task per accepted request: the client downloads (read) or uploads
// (write) through a socket of the transfer's own, lock-step, 512-byte blocks.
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
  // Transfers running at once; a request beyond them is answered "server busy".
  std::size_t max_transfers = 64;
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

// One running transfer's place among its server's transfers.
class TftpSlot {
 public:
  enum class End { Running, Stopped, Dropped };
  explicit TftpSlot(std::string address) : address_(std::move(address)) {}
  // The client has answered: the transfer keeps its place while its client
  // goes on answering.
  void heard() {
    last_heard_ = Clock::now().time_since_epoch().count();
    heard_ = true;
  }
  End end() const { return end_.load(); }
  // The transfer's socket, so that ending it wakes its wait; its first
  // datagram goes out now. False when the transfer has already been ended.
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
  std::mutex mu_;
  int fd_ = -1;
  const std::string address_;
  std::atomic<bool> heard_{false};
  std::atomic<Clock::rep> last_heard_{0};
  std::atomic<End> end_{End::Running};
};

// The transfers of one server: at most a fixed number at once, and a few per
// client address. A request whose client has not answered yet holds its
// place only until a new request needs it: a request from an address at its
// bound replaces that address's oldest such transfer, and when all places
// are taken the newcomer replaces the oldest such transfer of any address,
// so requests from forged addresses, however fast, cannot keep real clients
// out. A client that has answered keeps its place unless, with every place
// taken, it has then been silent for a whole wait: clients that answer once
// and then fall silent cannot hold the server either. Otherwise the
// newcomer is refused.
class TftpTransfers {
 public:
  explicit TftpTransfers(const TftpLimits& limits) : limits_(limits) {}
  const TftpLimits& limits() const { return limits_; }
  struct Admission {
    std::shared_ptr<TftpSlot> slot;
    const char* refusal = nullptr;  // the ERROR text when there is no slot
  };
  Admission admit(const sockaddr_storage& client);
  void release(const std::shared_ptr<TftpSlot>& slot);
  // Ends every transfer and admits no more (the server stopped).
  void stop_all();

 private:
  std::mutex mu_;
  TftpLimits limits_;
  bool stopped_ = false;
  std::vector<std::shared_ptr<TftpSlot>> slots_;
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

void tftp_read_transfer(const TftpTransferInput& in);
void tftp_write_transfer(const TftpTransferInput& in);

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
