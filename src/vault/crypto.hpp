#pragma once
// Key derivation and sealing of single values in the vault.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"
#include "util/secret.hpp"

namespace vx {

using Bytes = std::vector<std::uint8_t>;
using VaultKey = std::array<std::uint8_t, 32>;

// Key derivation costs that a vault file may ask for; larger values come
// only from damaged or hostile files and would exhaust the machine.
inline constexpr std::uint32_t kMaxKdfMemoryKiB = 4u * 1024 * 1024;  // 4 GiB
inline constexpr std::uint32_t kMaxKdfPasses = 64;
inline constexpr std::uint32_t kMaxKdfLanes = 64;

inline constexpr std::uint32_t kDefaultKdfMemoryKiB = 19456;
inline constexpr std::uint32_t kDefaultKdfPasses = 2;
inline constexpr std::uint32_t kDefaultKdfLanes = 1;

// Argon2id v1.3, 32-byte output.
Result<VaultKey> derive_vault_key(std::string_view password, const Bytes& salt, std::uint32_t m_cost_kib,
                                  std::uint32_t t_cost, std::uint32_t lanes);

struct Sealed {
  Bytes nonce;       // 12 bytes
  Bytes ciphertext;  // with the 16-byte tag appended
};

// Bytes from the system's secure random source, or "random source failed".
Result<Bytes> random_bytes(std::size_t n);

// AES-256-GCM, fresh nonce, no associated data; or "encryption failed".
Result<Sealed> vault_encrypt(const VaultKey& key, std::string_view plaintext);
// Or "decryption failed (wrong master password?)".
Result<Bytes> vault_decrypt(const VaultKey& key, const Bytes& nonce, const Bytes& ciphertext);

// None or the empty text give no pair.
Result<std::optional<Sealed>> seal_optional_secret(const VaultKey& key,
                                                   const std::optional<std::string>& text);
// Either member missing: none. Invalid UTF-8 is replaced.
Result<std::optional<SecretText>> open_optional_secret(const VaultKey& key, const std::optional<Bytes>& nonce,
                                                       const std::optional<Bytes>& ciphertext);

// The fixed text whose sealed form proves the master password.
inline constexpr std::string_view kVerifierText = "vextorin-vault-v1";
static_assert(kVerifierText.size() == 17);

}  // namespace vx
