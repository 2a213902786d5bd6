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

// The factory terminal_connect uses: telnet for protocol "telnet" exactly,
// SSH for anything else. Replaceable (tests plug in a fake kind).
SessionFactory& network_session_factory();

std::shared_ptr<NetworkSession> make_ssh_session(VaultConnection conn, const AppHandle& app);
std::shared_ptr<NetworkSession> make_telnet_session(VaultConnection conn, const AppHandle& app);

}  // namespace vx
