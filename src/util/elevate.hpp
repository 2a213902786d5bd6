#pragma once
// What every command that elevates answers when the administrator prompt
// (pkexec) is not installed.

namespace vx {

inline constexpr const char* kPkexecMissing =
    "pkexec was not found: install polkit (pkexec) to allow changes that need administrator rights";

}  // namespace vx
