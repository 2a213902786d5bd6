#include "platform/desktop.hpp"
#include "util/command_error.hpp"

namespace vx {
namespace {

class HeadlessDesktop final : public DesktopServices {
 public:
  std::optional<std::string> save_dialog(const std::string&, const std::string&,
                                         const std::vector<FileFilter>&) override {
    throw CommandError("File dialogs need the desktop window; this host has no display.");
  }
  std::optional<std::string> open_dialog(const std::string&, const std::vector<FileFilter>&) override {
    throw CommandError("File dialogs need the desktop window; this host has no display.");
  }
  void copy_text(const std::string&) override {
    throw CommandError("The clipboard needs the desktop window; this host has no display.");
  }
  void print(const WindowRef&) override {
    throw CommandError("Printing needs the desktop window; this host has no display.");
  }
};

}  // namespace

std::shared_ptr<DesktopServices> make_headless_desktop() { return std::make_shared<HeadlessDesktop>(); }

}  // namespace vx
