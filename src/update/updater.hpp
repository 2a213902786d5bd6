#pragma once
// Self-update: the manifest at the configured endpoint names the newest
// release per platform with its minisign signature; a release is installed
// only when it is newer than the running version and its signature verifies
// against the release key. Installation follows how this copy was installed:
// the package through pkexec and the package manager, a per-user copy by
// replacing its files with renames.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/child.hpp"
#include "util/result.hpp"

namespace vx::update {

struct Settings {
  std::string endpoint;                            // https URL of the manifest
  std::string pubkey;                              // base64 of a minisign public key file
  std::string ca_file;                             // extra trust anchors (tests); empty for the system's
  std::string program_path = kDefaultProgramPath;  // where dpkg-deb is looked up
};

// Releases above this size are refused whatever the manifest says.
inline constexpr std::uint64_t kMaxReleaseBytes = 512ull << 20;
// The manifest's key for this build.
inline constexpr const char* kPlatform = "linux-x86_64";

struct Release {
  std::string version;
  std::string date;
  std::string notes;
  std::string url;
  std::uint64_t size = 0;
  std::string signature;  // the .minisig text
};

// What os-release says of the running system (ID, VERSION_ID,
// VERSION_CODENAME); a key the file lacks stays empty.
struct OsRelease {
  std::string id;          // "debian"
  std::string version_id;  // "12"; none on a testing release
  std::string codename;    // "bookworm"
};
// Reads an os-release file (KEY=value lines, values quoted as in the shell);
// an unreadable file gives an empty OsRelease.
OsRelease read_os_release(const std::filesystem::path& file);
// /etc/os-release, else /usr/lib/os-release.
OsRelease running_os_release();
// The manifest entries a system takes, in order: one for its release when the
// manifest has it ("linux-x86_64-debian12", or by codename on a release with no
// number yet), else the entry for every release ("linux-x86_64").
std::vector<std::string> manifest_keys(const OsRelease& os);

// Reads a manifest, taking the first of `keys` it has an entry for; the error
// names what is wrong.
Result<Release> parse_manifest(const std::string& body, const std::vector<std::string>& keys = {kPlatform});
// -1, 0, 1 for versions "major.minor.patch" and builds after one
// ("major.minor.patch+git20261216.542.6a9bbf3"), in dpkg's order; an error
// for other texts.
Result<int> compare_versions(const std::string& a, const std::string& b);

struct InstallTarget {
  enum class Kind { Package, UserCopy };
  Kind kind = Kind::UserCopy;
  std::filesystem::path exe;     // the installed program
  std::filesystem::path prefix;  // exe is <prefix>/bin/<name>
};
// How the program at `exe` was installed: the package when the package
// manager owns it, else a copy in its own folder (dpkg-query looked up in
// `program_path`).
InstallTarget detect_install_target(const std::filesystem::path& exe, const std::string& program_path);

class Updater {
 public:
  Updater(Settings settings, std::string running_version, std::filesystem::path data_dir,
          InstallTarget target);
  // The newer release, or none when the running version is current. Every
  // failure of a check or an installation carries the text shown to the user.
  Result<std::optional<Release>> check();
  // Downloads, verifies and installs the release found by the last check
  // (checking first when there was none). Nothing changes on failure.
  Result<void> download_and_install();
  const std::string& running_version() const { return running_; }

 private:
  Result<std::filesystem::path> download(const Release& r, std::string& sha256);
  Result<void> install_package(const std::filesystem::path& deb, const std::string& sha256,
                               const std::string& signature);
  std::filesystem::path updates_dir() const;
  Result<void> install_user_copy(const std::filesystem::path& deb);

  Settings settings_;
  std::string running_;
  std::filesystem::path data_dir_;
  InstallTarget target_;
  std::mutex mu_;
  std::optional<Release> held_;
};

// What an interrupted update left in the data folder and in the package
// updates folder (downloads and their signatures, the unpacked release) and
// beside this copy's files (its temporaries); run at start. Nothing else is touched, nor anything of an
// update still running.
void remove_update_leftovers(const std::filesystem::path& data_dir);

// Replaces this process with `exe` run with `args` (args[0] included).
// Returns only on failure, with the system's error text.
std::string relaunch(const std::filesystem::path& exe, const std::vector<std::string>& args);

}  // namespace vx::update
