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
  // Beside the program in the build tree, else installed under libexec (the
  // folder above ours may be anyone's, as /tmp is). Found even when this user
  // may not run it, so that starting it says so.
  for (const auto& p : {self.parent_path() / "vextorin-capture", libexec / "vextorin" / "vextorin-capture"})
    if (fs::is_regular_file(p, ec)) return p.string();
  return {};
}

}  // namespace vx
