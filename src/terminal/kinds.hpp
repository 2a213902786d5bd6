#pragma once
// Which network session kind a saved connection opens.
#include <filesystem>
#include <functional>
#include <memory>

#include "core/app.hpp"
#include "terminal/session.hpp"
#include "vault/vault.hpp"

namespace vx {

using SessionFactory =
    std::function<std::shared_ptr<NetworkSession>(VaultConnection conn, const AppHandle& app)>;

// Telnet for protocol "telnet" exactly, SSH for anything else.
std::shared_ptr<NetworkSession> open_network_session(VaultConnection conn, const AppHandle& app);

std::shared_ptr<NetworkSession> make_ssh_session(VaultConnection conn, const AppHandle& app);
std::shared_ptr<NetworkSession> make_telnet_session(VaultConnection conn, const AppHandle& app);

}  // namespace vx
