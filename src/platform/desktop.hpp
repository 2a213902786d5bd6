#pragma once
// Desktop services the tools use: dialogs, clipboard, printing. The window
// provides the GTK implementation; programs without a display use the
// headless one, whose every call fails with a clear text.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace vx {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// The web view a call came from.
struct WindowRef {
  int id = 0;
  bool only_view = true;  // the view is its window's only web view
};

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Block the calling task thread until the user answers. The chosen path,
  // or nullopt when cancelled; "channel closed" when the dialog went away
  // without an answer. `title` says what is saved or opened.
  virtual Result<std::optional<std::string>> save_dialog(const std::string& title,
                                                         const std::string& proposed_name,
                                                         const std::vector<FileFilter>& filters) = 0;
  virtual Result<std::optional<std::string>> open_dialog(const std::string& title,
                                                         const std::vector<FileFilter>& filters) = 0;
  // Quick commands: run inside the call.
  virtual Result<void> copy_text(const std::string& text) = 0;
  virtual Result<void> print(const WindowRef& window) = 0;
};

std::shared_ptr<DesktopServices> make_headless_desktop();

// A save dialog's title: the caller's, else one naming the proposed file.
inline std::string save_dialog_title(const std::string& given, const std::string& proposed_name) {
  if (!given.empty()) return given;
  return proposed_name.empty() ? "Save File" : "Save " + proposed_name;
}

}  // namespace vx
