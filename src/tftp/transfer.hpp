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

// Timing and limits; tests shorten the wait.
struct TftpLimits {
  std::chrono::milliseconds wait{3000};
  int sends = 5;
  std::uint64_t max_upload = 256ull << 20;
  // Transfers running at once; a request beyond them is answered "server busy".
  std::size_t max_transfers = 64;
};
TftpLimits& tftp_limits();

inline constexpr const char* kTftpBusy = "server busy, try again later";

// One running transfer's place among its server's transfers.
class TftpSlot {
 public:
  enum class End { Running, Stopped, Dropped };
  // The client has answered once: the transfer can no longer be dropped for
  // a newer request.
  void heard() { heard_ = true; }
  End end() const { return end_.load(); }
  // The transfer's socket, so that ending it wakes its wait; -1 when closed.
  // False when the transfer has already been ended.
  bool attach(int fd);
  void detach();

 private:
  friend class TftpTransfers;
  void finish(End why);
  std::mutex mu_;
  int fd_ = -1;
  std::atomic<bool> heard_{false};
  std::atomic<End> end_{End::Running};
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// The transfers of one server: at most a fixed number at once. When all are
// taken, a new request replaces the oldest transfer whose client has never
// answered (a flood of forged requests cannot keep real clients out), and is
// refused when every client answers.
class TftpTransfers {
 public:
  explicit TftpTransfers(std::size_t limit) : limit_(limit) {}
  // A slot, or null: server busy or stopped.
  std::shared_ptr<TftpSlot> admit();
  void release(const std::shared_ptr<TftpSlot>& slot);
  // Ends every transfer and admits no more (the server stopped).
  void stop_all();

 private:
  std::mutex mu_;
  std::size_t limit_;
  bool stopped_ = false;
  std::vector<std::shared_ptr<TftpSlot>> slots_;
};

struct TftpTransferInput {
  std::shared_ptr<ServedDir> dir;
  std::string filename;  // as the client sent it
  TftpPeer peer;
  AppHandle app;
  std::shared_ptr<TftpTransfers> transfers;
  std::shared_ptr<TftpSlot> slot;
};

void tftp_read_transfer(const TftpTransferInput& in);
void tftp_write_transfer(const TftpTransferInput& in);

// "192.0.2.7:51000" or "[2001:db8::1]:51000".
std::string tftp_peer_text(const TftpPeer& peer);
// One ERROR datagram from a fresh socket; failures ignored.
void send_tftp_error(const TftpPeer& peer, std::uint16_t code, std::string_view message);
void emit_tftp_transfer(const App& app, const std::string& filename, const char* direction,
                        const std::string& peer, std::uint64_t bytes, const char* status,
                        const std::string* error);

}  // namespace vx
