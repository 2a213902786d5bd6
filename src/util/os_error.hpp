#pragma once
#include <string>

namespace vx {
// The system's English words for errno, whatever locale the process runs in.
std::string os_error_words(int err);
// The system's English words for a getaddrinfo status (EAI_*), whatever
// locale the process or the calling thread runs in.
std::string lookup_error_words(int rc);
// "<system message> (os error <n>)", the form every command uses for errno.
std::string os_error_text(int err);
}  // namespace vx
