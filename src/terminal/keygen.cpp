// generate_ssh_key: a fresh Ed25519 or RSA-4096 key pair as OpenSSH texts.
// The key library of this platform writes RSA keys only in the older PEM
// form, so the "openssh-key-v1" container is written here, from OpenSSL's
// key parameters.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <memory>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "util/base64.hpp"
#include "util/command_error.hpp"
#include "util/secret.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::string openssl_error() {
  unsigned long e = ERR_get_error();
  if (!e) return "unknown error";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

// SSH wire encoding (RFC 4251).
struct Wire {
  std::string b;
  void u32(std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xff);
  }
  void str(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    b.append(s);
  }
  void mpint(const BIGNUM* n) {
    std::string raw(static_cast<std::size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(raw.data()));
    if (!raw.empty() && (static_cast<unsigned char>(raw[0]) & 0x80)) raw.insert(raw.begin(), '\0');
    str(raw);
    secure_zero(raw);
  }
  ~Wire() { secure_zero(b); }
};

struct KeyParts {
  std::string public_blob;     // string type, then the public fields
  std::string private_fields;  // type and fields of the private section, no comment
};

struct Bn {
  BIGNUM* p = nullptr;
  ~Bn() { BN_clear_free(p); }
};

Result<KeyParts> ed25519_parts() {
  unsigned char seed[32];
  if (::getentropy(seed, sizeof seed) != 0) {
    int e = errno;
    return Error{fmt::format("failed to generate key: {}", os_error_text(e)), e};
  }
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed), EVP_PKEY_free);
  unsigned char pub[32];
  std::size_t pub_len = sizeof pub;
  bool ok = key && EVP_PKEY_get_raw_public_key(key.get(), pub, &pub_len) == 1 && pub_len == 32;
  if (!ok) {
    secure_zero(seed, sizeof seed);
    return Error{fmt::format("failed to generate key: {}", openssl_error())};
  }
  std::string pub_s(reinterpret_cast<char*>(pub), 32);
  KeyParts k;
  Wire pb;
  pb.str("ssh-ed25519");
  pb.str(pub_s);
  k.public_blob = pb.b;
  Wire pr;
  pr.str("ssh-ed25519");
  pr.str(pub_s);
  std::string secret(reinterpret_cast<char*>(seed), 32);
  secret += pub_s;
  pr.str(secret);
  secure_zero(secret);
  secure_zero(seed, sizeof seed);
  k.private_fields = pr.b;
  return k;
}

Result<KeyParts> rsa_parts() {
  Pkey key(EVP_RSA_gen(4096), EVP_PKEY_free);  // public exponent 65537
  if (!key) return Error{fmt::format("failed to generate RSA key: {}", openssl_error())};
  Bn n, e, d, p, q, iqmp;
  bool ok = EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &n.p) == 1 &&
            EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &e.p) == 1 &&
            EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_D, &d.p) == 1 &&
            EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, &p.p) == 1 &&
            EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, &q.p) == 1 &&
            EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, &iqmp.p) == 1;
  if (!ok) return Error{fmt::format("failed to generate RSA key: {}", openssl_error())};
  KeyParts k;
  Wire pb;
  pb.str("ssh-rsa");
  pb.mpint(e.p);
  pb.mpint(n.p);
  k.public_blob = pb.b;
  Wire pr;  // iqmp is q^-1 mod p, as OpenSSL's first coefficient
  pr.str("ssh-rsa");
  pr.mpint(n.p);
  pr.mpint(e.p);
  pr.mpint(d.p);
  pr.mpint(iqmp.p);
  pr.mpint(p.p);
  pr.mpint(q.p);
  k.private_fields = pr.b;
  return k;
}

Result<std::string> openssh_private_text(const KeyParts& k) {
  std::uint32_t check = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&check), sizeof check) != 1)
    return Error{fmt::format("failed to encode private key: {}", openssl_error())};
  Wire priv;
  priv.u32(check);
  priv.u32(check);
  priv.b += k.private_fields;
  priv.str("");  // empty comment
  for (char pad = 1; priv.b.size() % 8 != 0; ++pad) priv.b += pad;
  Wire all;
  all.b.append("openssh-key-v1", 15);  // with its terminating zero
  all.str("none");
  all.str("none");
  all.str("");
  all.u32(1);
  all.str(k.public_blob);
  all.str(priv.b);
  std::string b64 = base64_encode(all.b);
  std::string text = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
  for (std::size_t i = 0; i < b64.size(); i += 70) text += b64.substr(i, 70) + "\n";
  text += "-----END OPENSSH PRIVATE KEY-----\n";
  secure_zero(b64);
  return text;
}

Json generate_ssh_key(Invocation& inv) {
  std::string key_type = command_arg_string(inv, "keyType");
  std::string lower = to_lower_ascii(key_type);
  KeyParts parts;
  if (lower == "ed25519")
    parts = value_or_throw(ed25519_parts());
  else if (lower == "rsa")
    parts = value_or_throw(rsa_parts());
  else
    throw CommandError(fmt::format("Unsupported key type: {}", key_type));
  std::string type_name = lower == "rsa" ? "ssh-rsa" : "ssh-ed25519";
  auto encoded = openssh_private_text(parts);
  secure_zero(parts.private_fields);  // also when encoding failed
  std::string priv = value_or_throw(std::move(encoded));
  Json out{{"privateKey", priv}, {"publicKey", type_name + " " + base64_encode(parts.public_blob)}};
  secure_zero(priv);
  return out;
}

}  // namespace

void register_terminal_keygen_commands(Catalogue& c) {
  c.task("generate_ssh_key", generate_ssh_key).args({arg::text("keyType")});
}

}  // namespace vx
