/*
 * Stands in for the desktop on a host without a display. It keeps no state and returns an Error at
 * once, so a task thread asking for a dialog never blocks waiting for a user. That error differs
 * from a cancelled dialog, which is a successful result holding nullopt.
 */
#include "platform/desktop.hpp"

namespace vx {
namespace {

class HeadlessDesktop final : public DesktopServices {
 public:
  Result<std::optional<std::string>> save_dialog(const std::string&, const std::string&,
                                                 const std::vector<FileFilter>&) override {
    return Error{"File dialogs need the desktop window; this host has no display."};
  }
  Result<std::optional<std::string>> open_dialog(const std::string&,
                                                 const std::vector<FileFilter>&) override {
    return Error{"File dialogs need the desktop window; this host has no display."};
  }
  Result<void> copy_text(const std::string&) override {
    return Error{"The clipboard needs the desktop window; this host has no display."};
  }
  Result<void> print(const WindowRef&) override {
    return Error{"Printing needs the desktop window; this host has no display."};
  }
};

}  // namespace

std::shared_ptr<DesktopServices> make_headless_desktop() { return std::make_shared<HeadlessDesktop>(); }

}  // namespace vx
