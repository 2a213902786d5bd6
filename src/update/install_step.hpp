#pragma once
// The one step of a package update that runs as root: the program calls
//   /usr/bin/pkexec <prefix>/libexec/vextorin/vextorin-install-update <package> <sha256>
// and the step copies the package into a root-owned folder, checks the copy
// against the SHA-256 of the bytes whose signature the program verified, and
// only then hands the copy to the package manager.

namespace vx::update {

inline constexpr const char* kPkexec = "/usr/bin/pkexec";
// Below the installation prefix.
inline constexpr const char* kInstallStep = "libexec/vextorin/vextorin-install-update";
// Where the step keeps its copy while the package manager reads it.
inline constexpr const char* kInstallStepCache = "/var/cache/vextorin";

// The step's exit codes besides 0 (never 126 or 127, which are pkexec's own).
inline constexpr int kStepUsage = 2;
inline constexpr int kStepNotVerified = 3;    // the package is not the verified one
inline constexpr int kStepCopyFailed = 4;     // no root-owned copy could be made
inline constexpr int kStepInstallFailed = 5;  // the package manager refused it

}  // namespace vx::update
