#include "core/catalogue.hpp"
#include "terminal/session.hpp"
#include "vault/vault.hpp"

namespace vx {

void register_terminal_session_commands(Catalogue& c);
void register_terminal_backup_commands(Catalogue& c);
void register_terminal_keygen_commands(Catalogue& c);

void register_terminal_commands(Catalogue& c) {
  c.state<TerminalState>();
  c.state<VaultState>();  // the saved connections a session opens
  register_terminal_session_commands(c);
  register_terminal_backup_commands(c);
  register_terminal_keygen_commands(c);
}

}  // namespace vx
