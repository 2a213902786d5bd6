#pragma once
#include <exception>
#include <string>

namespace vx {
// The system's English words for errno, whatever locale the process runs in.
std::string os_error_words(int err);
// The system's English words for a getaddrinfo status (EAI_*), whatever
// locale the process or the calling thread runs in.
std::string lookup_error_words(int rc);
// "<system message> (os error <n>)", the form every command uses for errno.
std::string os_error_text(int err);
// A caught exception's text for a caller: a system error (no descriptor
// left for a socket, a thread or an epoll set) in os_error_text's form,
// anything else by its own words.
std::string exception_text(const std::exception& e);
}  // namespace vx
