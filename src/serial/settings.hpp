#pragma once
// What a serial pane's start is timed with; tests give their own clock.
#include <chrono>

#include "terminal/session.hpp"

namespace vx {

struct SerialSettings {
  ConnectClock clock = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace vx
