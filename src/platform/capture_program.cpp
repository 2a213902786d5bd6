#include "platform/capture_program.hpp"

#include <filesystem>

namespace vx {

std::string capture_program_path() {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path libexec = VX_LIBEXECDIR;
  if (libexec.is_relative()) libexec = self.parent_path().parent_path() / libexec;
  // Installed under libexec; in the build tree beside the program. Found even
  // when this user may not run it, so that starting it says so.
  for (const auto& p : {libexec / "vextorin" / "vextorin-capture", self.parent_path() / "vextorin-capture"})
    if (fs::is_regular_file(p, ec)) return p.string();
  return {};
}

}  // namespace vx
