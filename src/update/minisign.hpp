#pragma once
// Release signatures in the minisign format: Ed25519 over the file itself
// ("Ed") or over its BLAKE2b-512 hash ("ED"), plus a second signature that
// binds the trusted comment to the first.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace vx::update {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> sig{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_sig{};
};

// The text of a public key file ("untrusted comment: ..." then the key line),
// or the bare key line.
Result<PublicKey> parse_public_key(const std::string& text);
// The embedded form: base64 of a whole public key file.
Result<PublicKey> parse_embedded_public_key(const std::string& base64);
// The text of a .minisig file (four lines).
Result<Signature> parse_signature(const std::string& text);

// Both signatures verify for the file's content under the key; the value is
// the SHA-256 (lower-case hex) of the very bytes verified. The error says why
// not (wrong key, bad signature, unreadable file).
Result<std::string> verify_file(const PublicKey& key, const Signature& sig,
                                const std::filesystem::path& file);
Result<void> verify_bytes(const PublicKey& key, const Signature& sig, const std::string& data);

}  // namespace vx::update
