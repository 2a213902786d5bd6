/*
 * Turns a password into a 32-byte key with Argon2id and uses such a key to seal and open single
 * values with AES-256-GCM. A sealed value is a nonce and a ciphertext that ends in its tag, and
 * opening needs both along with the same key. The optional variants wrap encryption and decryption
 * for nullable columns, where an absent pair stands for an absent value. No state is kept between
 * calls, and failures come back as an Error.
 */
#include "vault/crypto.hpp"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include <fmt/format.h>

#include "util/utf8.hpp"

namespace vx {

namespace {

constexpr std::size_t kNonceLen = 12;
// The tag sets the smallest valid ciphertext: an empty text seals to exactly 16 bytes.
constexpr std::size_t kTagLen = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

Result<VaultKey> derive_vault_key(std::string_view password, const Bytes& salt, std::uint32_t m_cost_kib,
                                  std::uint32_t t_cost, std::uint32_t lanes) {
  // These limits are tested before Argon2 reserves any memory. They also keep the product 8 *
  // lanes further down small, at most 512, so it cannot wrap.
  if (m_cost_kib > kMaxKdfMemoryKiB || t_cost > kMaxKdfPasses || lanes > kMaxKdfLanes) {
    return Error{fmt::format(
        "bad KDF parameters: the vault asks for {} KiB of memory, {} passes and {} lanes, more than this "
        "program allows ({} KiB, {} passes, {} lanes)",
        m_cost_kib, t_cost, lanes, kMaxKdfMemoryKiB, kMaxKdfPasses, kMaxKdfLanes)};
  }
  VaultKey key{};
  // Zeroing the context leaves its optional inputs and callbacks null, which Argon2 takes as not
  // used.
  argon2_context ctx{};
  ctx.out = key.data();
  ctx.outlen = key.size();
  // argon2 does not write through pwd unless asked to clear it
  ctx.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
  ctx.pwdlen = static_cast<std::uint32_t>(password.size());
  ctx.salt = const_cast<std::uint8_t*>(salt.data());
  // The salt's length is not tested here; Argon2 refuses one under 8 bytes, and that reads as "key
  // derivation failed".
  ctx.saltlen = static_cast<std::uint32_t>(salt.size());
  ctx.t_cost = t_cost;
  ctx.m_cost = m_cost_kib;
  ctx.lanes = lanes;
  // The number of threads affects only the speed, while lanes, memory and passes all change the
  // key. A vault therefore opens only with the values it was created with.
  ctx.threads = lanes;
  ctx.version = ARGON2_VERSION_13;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  // Parameter errors first, so they read as such; the rest is a failed run.
  int rc = ARGON2_OK;
  // Argon2 needs 8 KiB for each lane, so 4 lanes need at least 32. Zero lanes make that product 0
  // and slip past this test, to be caught by the last branch.
  if (m_cost_kib < ARGON2_MIN_MEMORY || m_cost_kib < 8 * lanes)
    rc = ARGON2_MEMORY_TOO_LITTLE;
  else if (t_cost < ARGON2_MIN_TIME)
    rc = ARGON2_TIME_TOO_SMALL;
  else if (lanes < ARGON2_MIN_LANES)
    rc = ARGON2_LANES_TOO_FEW;
  if (rc != ARGON2_OK) {
    secure_zero(key.data(), key.size());
    return Error{fmt::format("bad KDF parameters: {}", argon2_error_message(rc))};
  }
  rc = argon2id_ctx(&ctx);
  if (rc != ARGON2_OK) {
    secure_zero(key.data(), key.size());
    return Error{fmt::format("key derivation failed: {}", argon2_error_message(rc))};
  }
  return key;
}

Result<Bytes> random_bytes(std::size_t n) {
  Bytes out(n);
  // A request for no bytes succeeds without asking OpenSSL, whose only success value here is 1.
  if (n && RAND_priv_bytes(out.data(), static_cast<int>(n)) != 1) return Error{"random source failed"};
  return out;
}

Result<Sealed> vault_encrypt(const VaultKey& key, std::string_view plaintext) {
  static const char* kFail = "encryption failed";
  Sealed s;
  // Each call draws a new nonce, because using one twice under the same key breaks GCM. Sealing
  // the same text twice thus gives different bytes.
  auto nonce = random_bytes(kNonceLen);
  if (!nonce) return Error{kFail};
  s.nonce = std::move(*nonce);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  s.ciphertext.resize(plaintext.size() + kTagLen);
  int len = 0, fin = 0;
  // The order is fixed: cipher first, then the nonce length, then key and nonce, and the tag only
  // after the final step. The chain stops at the first failure. A 5-byte text fills bytes 0 to 4
  // and its tag bytes 5 to 20.
  bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), s.nonce.data()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), s.ciphertext.data(), &len,
                        reinterpret_cast<const unsigned char*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), s.ciphertext.data() + len, &fin) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, s.ciphertext.data() + len + fin) == 1;
  if (!ok) return Error{kFail};
  return s;
}

Result<Bytes> vault_decrypt(const VaultKey& key, const Bytes& nonce, const Bytes& ciphertext) {
  static const char* kFail = "decryption failed (wrong master password?)";
  // The length test must precede the subtraction below, which would wrap to a huge size for a
  // ciphertext shorter than the tag.
  if (nonce.size() != kNonceLen || ciphertext.size() < kTagLen) return Error{kFail};
  std::size_t body = ciphertext.size() - kTagLen;
  Bytes out(body);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0, fin = 0;
  // The update step writes plaintext before anything is verified; only the final step compares the
  // tag, so it must be set before that. Until then the output may not be used, and a failure wipes
  // it.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out.data(), &len, ciphertext.data(), static_cast<int>(body)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen,
                                const_cast<std::uint8_t*>(ciphertext.data() + body)) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &fin) == 1;
  if (!ok) {
    secure_zero(out);
    return Error{kFail};
  }
  return out;
}

Result<std::optional<Sealed>> seal_optional_secret(const VaultKey& key,
                                                   const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::optional<Sealed>();
  auto sealed = vault_encrypt(key, *text);
  if (!sealed) return sealed.error();
  return std::optional<Sealed>(std::move(*sealed));
}

Result<std::optional<SecretText>> open_optional_secret(const VaultKey& key, const std::optional<Bytes>& nonce,
                                                       const std::optional<Bytes>& ciphertext) {
  if (!nonce || !ciphertext) return std::optional<SecretText>();
  auto opened = vault_decrypt(key, *nonce, *ciphertext);
  if (!opened) return opened.error();
  Bytes& plain = *opened;
  // The view points into the decrypted buffer, so the wipe has to wait until the SecretText is
  // built. Valid UTF-8 is passed on unchanged.
  std::string_view view(reinterpret_cast<const char*>(plain.data()), plain.size());
  SecretText out(is_valid_utf8(view) ? std::string(view) : sanitize_utf8(view));
  secure_zero(plain);
  return std::optional<SecretText>(std::move(out));
}

}  // namespace vx
