#pragma once
// The one step of a package update that runs as root: the program calls
//   /usr/bin/pkexec <prefix>/libexec/vextorin/vextorin-install-update <package> <sha256>
// through the package's own polkit action. The package is a file of the
// calling user (PKEXEC_UID) in that user's updates folder, with its release
// signature beside it as <package>.minisig. The step trusts none of it: it
// copies both into a folder only root can read, and installs the copy only
// when its SHA-256 is the one given, it verifies against the built-in release
// key, it is the package "vextorin" and it is newer than the installed one.
#include <string>

#include "core/app.hpp"

namespace vx::update {

// Below the installation prefix.
inline constexpr const char* kInstallStep = "libexec/vextorin/vextorin-install-update";
// Where the step keeps its copy while the package manager reads it (0700, root's).
inline constexpr const char* kInstallStepCache = "/var/cache/vextorin";
inline constexpr const char* kSignatureSuffix = ".minisig";
// How long the step waits for another package manager to finish.
inline constexpr int kPackageLockWaitSeconds = 120;

// The updates folder of a package install: below the user's home as the
// password database gives it, so that the root step finds it without asking
// the caller's environment.
inline std::string package_updates_folder(std::string home) {
  while (!home.empty() && home.back() == '/') home.pop_back();
  return home + "/.local/share/" + kBundleIdentifier + "/updates";
}

// The step's exit codes besides 0 (never 126 or 127, which are pkexec's own).
inline constexpr int kStepUsage = 2;
inline constexpr int kStepNotVerified = 3;    // the bytes are not the ones the program verified
inline constexpr int kStepCopyFailed = 4;     // no root-owned copy could be made
inline constexpr int kStepInstallFailed = 5;  // the package manager refused it
inline constexpr int kStepRefused = 6;        // not the user's file, not signed, not Vextorin, not newer
inline constexpr int kStepBusy = 7;           // another package manager held the lock throughout

}  // namespace vx::update
