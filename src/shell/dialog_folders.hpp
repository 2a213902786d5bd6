#pragma once
// Where a file dialog opens: the folder last used for that kind of file in
// this run, else the user's documents folder, else home (never the
// process's working folder). The kind is the file's extension.
#include <map>
#include <string>
#include <vector>

namespace vx::shell {

class DialogFolders {
 public:
  // The kind of a dialog: the proposed name's extension, else the first
  // filter extension, lower-case; "" when neither says.
  static std::string kind_of(const std::string& proposed_name,
                             const std::vector<std::string>& filter_extensions);
  // The folder to open in; `fallback` when the kind has none yet.
  std::string start_folder(const std::string& kind, const std::string& fallback) const;
  // The user chose `path`: its folder is the kind's from now on.
  void remember(const std::string& kind, const std::string& path);

 private:
  std::map<std::string, std::string> last_;
};

// The one instance of the window (used on the GTK thread only).
DialogFolders& dialog_folders();
// The documents folder when it exists, else home.
std::string default_dialog_folder();

}  // namespace vx::shell
