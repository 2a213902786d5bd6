/*
 * Feeds arbitrary bytes to the packet parser and a parsed request's filename to
 * check_tftp_filename, then traps if an accepted name could climb out.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tftp/files.hpp"
#include "tftp/packet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pkt = vx::parse_tftp_packet(std::string_view(reinterpret_cast<const char*>(data), size));
  if (auto* req = std::get_if<vx::TftpRequest>(&pkt)) {
    auto checked = vx::check_tftp_filename(req->filename);
    if (const vx::TftpName* name = checked ? &*checked : nullptr) {
      // A confined name is plain components only: no root, no "." or "..".
      std::string_view rest = name->relative;
      for (;;) {
        auto cut = rest.find('/');
        auto part = rest.substr(0, cut);
        // An empty part also catches an empty name, a leading or trailing slash and "a//b".
        if (part.empty() || part == "." || part == "..") __builtin_trap();
        if (cut == std::string_view::npos) break;
        rest = rest.substr(cut + 1);
      }
    }
  }
  return 0;
}
