#include "dialog_folders.hpp"

#include <algorithm>
#include <filesystem>

namespace vx::shell {

std::string DialogFolders::kind_of(const std::string& proposed_name,
                                   const std::vector<std::string>& filter_extensions) {
  std::string ext = std::filesystem::path(proposed_name).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.empty() && !filter_extensions.empty()) ext = filter_extensions.front();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return ext;
}

std::string DialogFolders::start_folder(const std::string& kind, const std::string& fallback) const {
  auto it = last_.find(kind);
  if (it == last_.end()) return fallback;
  // A folder removed since is no place to open in.
  std::error_code ec;
  return std::filesystem::is_directory(it->second, ec) ? it->second : fallback;
}

void DialogFolders::remember(const std::string& kind, const std::string& path) {
  auto folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) last_[kind] = folder.string();
}

}  // namespace vx::shell
