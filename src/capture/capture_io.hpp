#pragma once
// Shared by the modes of vextorin-capture: the record writer on standard
// output and the capability drop each mode makes first.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace vx::capture {

// One record [kind][length, 4 bytes big-endian][payload] on standard
// output; false when the application went away.
bool record(char kind, const void* data, std::uint32_t len);
// Writes an error record "<errno>\t<text>"; returns the exit status 1.
int fail(int err, const std::string& text);
// Keeps only `caps` (CAP_* numbers) in the permitted and effective sets and
// clears the inheritable and ambient ones, so a mode holds only what it uses.
void keep_only_caps(std::initializer_list<int> caps);

// The modes; argv after the mode word.
int run_dhcp(int argc, char** argv);
int run_scan(int argc, char** argv);

}  // namespace vx::capture
