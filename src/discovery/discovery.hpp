#pragma once

namespace vx {

class Catalogue;
void register_discovery_commands(Catalogue& c);

}  // namespace vx
