#include <stdexcept>

#include "lib/catalogue.hpp"
#include "serial/serial_list.hpp"

namespace vx {

void register_serial_commands(Catalogue& c) {
  c.task("list_serial_ports", [](Invocation&) -> Json {
    try {
      return serial_port_entries(enumerate_serial_ports());
    } catch (const std::exception& e) {
      throw CommandError(std::string("Could not enumerate serial ports: ") + e.what());
    }
  });
}

}  // namespace vx
