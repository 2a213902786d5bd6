#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vx {

class Catalogue;
void register_discovery_commands(Catalogue& c);

struct CaptureInterface {
  std::string name;
  bool has_mac = false;
  bool is_up = false;
  bool is_loopback = false;
};

// The machine's interfaces in system order.
std::vector<CaptureInterface> capture_interfaces();
// The interface to capture on, or nullopt; `seen` then gets the message.
std::optional<std::string> choose_capture_interface(const std::vector<CaptureInterface>& all,
                                                    const std::optional<std::string>& wanted,
                                                    std::string* message);
// The capture program: next to our own executable, else on PATH.
std::string capture_program_path();

}  // namespace vx
