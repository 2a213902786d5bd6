#include "platform/capture_program.hpp"

#include <unistd.h>

#include <filesystem>

namespace vx {

std::string capture_program_path() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  auto beside = self.parent_path() / "vextorin-capture";
  if (::access(beside.c_str(), X_OK) != 0) return {};
  return beside.string();
}

}  // namespace vx
