#pragma once
namespace vx {
class Catalogue;
// No commands (the window's services drive the updater): names the
// updater's endpoints setting.
void register_update_commands(Catalogue& c);
}  // namespace vx
