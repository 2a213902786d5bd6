#pragma once
// What the terminal's sessions are timed and made with, read from the
// application when a session or backup starts; tests give their own.
#include <chrono>

#include "terminal/kinds.hpp"
#include "terminal/session.hpp"

namespace vx {

struct TerminalSettings {
  ConnectClock clock = [] { return std::chrono::steady_clock::now(); };
  SessionFactory open_session = open_network_session;
  // SSH asks the server for a sign of life after this long without a word.
  std::chrono::milliseconds keepalive_after = std::chrono::seconds(30);
};

}  // namespace vx
