// Opens a serial port as whichever user runs it and prints what a session
// would say: "opened", or the driver's error text.
#include <cstdlib>
#include <iostream>

#include "serial/port.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto port = vx::open_serial_port(argv[1], static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  std::cout << (port ? "opened" : port.error().text) << std::flush;
  if (port) vx::release_serial_port(port->get());
  return 0;
}
