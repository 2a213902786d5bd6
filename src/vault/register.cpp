/*
 * Puts the shared VaultState into the catalogue, then adds the vault's commands in three groups:
 * store, connection and transfer.
 */
#include "core/catalogue.hpp"
#include "vault/vault.hpp"

namespace vx {

void register_vault_store_commands(Catalogue& c);
void register_vault_connection_commands(Catalogue& c);
void register_vault_transfer_commands(Catalogue& c);

void register_vault_commands(Catalogue& c) {
  c.state<VaultState>();
  register_vault_store_commands(c);
  register_vault_connection_commands(c);
  register_vault_transfer_commands(c);
}

}  // namespace vx
