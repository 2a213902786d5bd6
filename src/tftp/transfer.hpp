#pragma once
// A running server and its transfers: the client downloads (read) or uploads
// (write) through a socket of the transfer's own, lock-step, 512-byte blocks.
// The listener, every transfer and their timers are asynchronous operations
// on one event loop of the TFTP server's own, which never waits on a disk:
// file reads and saves run on the runtime's pool, and only the transfer that
// asked waits for them.
// Until its client first answers, a read holds its first block in memory and
// a socket, a write nothing but its socket; from then on a download reads
// ahead a chunk at a time, and an upload is written as it arrives to the
// temporary that replaces the file.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/app.hpp"
#include "tftp/files.hpp"
#include "util/fd.hpp"

namespace vx {

struct TftpPeer {
  sockaddr_storage addr{};
  socklen_t len = 0;
};

// Timing and limits, the application's settings of this type; a server
// takes them when it starts. Tests shorten the wait.
struct TftpLimits {
  // The retransmit schedule: a packet that waits for its answer goes out
  // this many times, a read's DATA `wait` apart (after the last it waits
  // on, silent, until twice the schedule has passed), a write's last ACK
  // twice that apart after two quick repeats.
  std::chrono::milliseconds wait{3000};
  int sends = 5;
  std::uint64_t max_upload = 256ull << 20;
  // Transfers whose client has answered, running at once; a request beyond
  // them is answered "server busy". Each holds a socket and its file.
  // 0: sized from the descriptor limit (tftp_places).
  std::size_t max_transfers = 0;
  // Requests whose client has not answered yet. They hold no descriptor
  // (their first packet goes out from a socket all of them share), only a
  // little memory. 0: kTftpMostWaiting.
  std::size_t max_opening = 0;
#ifdef VX_TFTP_FAULTS
  // Called where a completion begins, by name ("request", "listener",
  // "datagram", "timer", "job"); what it throws is what the completion
  // would throw.
  std::function<void(std::string_view)> fault;
#endif
  // Transfers of one client address at once, so that one host cannot hold
  // every place.
  std::size_t max_per_address = 4;
};

// A request whose client has not answered makes the server send this many
// packets at most: its first one, and once more after a wait. A forged
// source's request costs the address it names little, and a client that
// heard nothing asks again.
inline constexpr int kTftpUnansweredSends = 2;

// Descriptors left to every other tool of the process (a port scan's
// connections, the window's own) whatever a flood does to the TFTP server:
// this many, or a quarter of a smaller limit.
inline constexpr std::uint64_t kTftpDescriptorReserve = 384;

// The places of a server under the soft descriptor limit `open_files`:
// what is left once the reserve is set aside, a quarter of it for answered
// transfers (a socket and a file each); requests waiting for their
// client's first answer cost no descriptor, and their line is bounded by
// memory. A limit given in `limits` stands as it is.
inline constexpr std::size_t kTftpMostWaiting = 4096;
struct TftpPlaces {
  std::size_t answered = 0;
  std::size_t waiting = 0;
};
TftpPlaces tftp_places(const TftpLimits& limits, std::uint64_t open_files);

inline constexpr const char* kTftpBusy = "server busy, try again later";
inline constexpr const char* kTftpTooManyFromAddress =
    "too many transfers from this address, try again later";
inline constexpr const char* kTftpStopped = "server stopped";
// The file a read serves was changed, replaced or removed after its first
// block was read: the rest would not match it.
inline constexpr const char* kTftpFileChanged = "file changed while it was being sent";
// The longest DATA payload without a negotiated block size.
inline constexpr std::size_t kTftpBlock = 512;

// A server serving a bound UDP socket.
class TftpService {
 public:
  struct Config {
    std::shared_ptr<ServedDir> dir;
    bool writable = false;
    AppHandle app;
    TftpLimits limits;
  };
  // Serves `sock`. `died` runs once, on the server's loop, when the
  // listening socket fails for good or cannot wait any more (the reason);
  // the server has then stopped as by stop().
  static std::shared_ptr<TftpService> start(UniqueFd sock, Config config,
                                            std::function<void(const std::string&)> died);
  // Closes the listening socket and ends the server's transfers (each
  // client is told); returns once the socket is closed, so its port is
  // free. Again: nothing more.
  void stop();
  // Stops the server too, without waiting.
  ~TftpService();

  struct Server;

 private:
  explicit TftpService(std::shared_ptr<Server> s) : server_(std::move(s)) {}
  std::shared_ptr<Server> server_;
};

// The ERROR an upload gets for a save that failed with `err` (an errno or
// kNotRegularFile): its RFC 1350 code and the reason.
struct TftpRefusal {
  std::uint16_t code;
  const char* message;
};
TftpRefusal tftp_write_refusal(int err);

// A number no other transfer of this process has: every event of one
// transfer carries it, so the log can update that transfer's row.
std::uint64_t next_tftp_transfer_id();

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
