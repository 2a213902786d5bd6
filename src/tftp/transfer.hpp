#pragma once
// One task per accepted request: the client downloads (read) or uploads
// (write) through a socket of the transfer's own, lock-step, 512-byte blocks.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/app.hpp"
#include "tftp/files.hpp"

namespace vx {

struct TftpPeer {
  sockaddr_storage addr{};
  socklen_t len = 0;
};

struct TftpTransferInput {
  std::shared_ptr<ServedDir> dir;
  std::string filename;  // as the client sent it
  TftpPeer peer;
  AppHandle app;
};

// Timing and limits; tests shorten the wait.
struct TftpLimits {
  std::chrono::milliseconds wait{3000};
  int sends = 5;
  std::uint64_t max_upload = 256ull << 20;
};
TftpLimits& tftp_limits();

void tftp_read_transfer(const TftpTransferInput& in);
void tftp_write_transfer(const TftpTransferInput& in);

// "192.0.2.7:51000" or "[2001:db8::1]:51000".
std::string tftp_peer_text(const TftpPeer& peer);
// One ERROR datagram from a fresh socket; failures ignored.
void send_tftp_error(const TftpPeer& peer, std::uint16_t code, std::string_view message);
void emit_tftp_transfer(const App& app, const std::string& filename, const char* direction, const std::string& peer,
                        std::uint64_t bytes, const char* status, const std::string* error);

}  // namespace vx
