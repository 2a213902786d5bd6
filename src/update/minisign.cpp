/*
 * Parses minisign public keys and signatures and checks them with OpenSSL's Ed25519. The parsers
 * turn text into fixed-size fields, and the verifiers take those structs as they are, so the
 * length checks happen during parsing. Content, given as bytes or as a file, is first reduced to
 * the message that was signed, either itself or its BLAKE2b-512 hash, and both routes then share
 * one check of key id, content signature and trusted comment. Failures come back as an Error with
 * a fixed text.
 */
#include "update/minisign.hpp"

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "util/base64.hpp"

namespace vx::update {

namespace {

// A final newline adds no empty last line, but blank lines inside the text are kept: "a\r\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

Error fail(const char* text) { return Error{text}; }

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The Ed25519 signature `sig` over `message` verifies under the key; a
// check that cannot run fails as one that does not verify, with `refusal`.
Result<void> ed25519_verify(const PublicKey& key, const unsigned char* sig, const std::string& message,
                            const char* refusal) {
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()),
               EVP_PKEY_free);
  MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so the digest argument stays null and the message goes in with
  // one call. OpenSSL returns 0 for a mismatch and may return a negative value for an error, hence
  // the comparison with 1.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestVerify(ctx.get(), sig, 64, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
    return fail(refusal);
  return {};
}

// Checks the key, then the signature over `message` (the content or its
// hash), then the signature over signature + trusted comment.
Result<void> verify_message(const PublicKey& key, const Signature& sig, const std::string& message) {
  // The id is only a label that gives a clearer error early; the proof is the signature check
  // below.
  if (sig.key_id != key.key_id) return fail("the signature was made with another key");
  if (auto ok = ed25519_verify(key, sig.sig.data(), message, "the signature does not match the file"); !ok)
    return ok;
  // The second signature covers the 64 raw signature bytes followed directly by the comment text,
  // without its "trusted comment: " prefix.
  std::string global(reinterpret_cast<const char*>(sig.sig.data()), sig.sig.size());
  global += sig.trusted_comment;
  return ed25519_verify(key, sig.global_sig.data(), global,
                        "the signature's trusted comment does not verify");
}

}  // namespace

Result<PublicKey> parse_public_key(const std::string& text) {
  auto lines = lines_of(text);
  std::string key_line;
  for (const auto& l : lines)
    if (!l.empty() && !l.starts_with("untrusted comment:")) {
      key_line = l;
      break;
    }
  auto decoded = base64_decode(key_line);
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of key. This check keeps both copies below
  // within bounds.
  if (!decoded || decoded->size() != 42 || decoded->compare(0, 2, "Ed") != 0)
    return fail("not a minisign Ed25519 public key");
  const std::string& raw = *decoded;
  PublicKey k;
  std::memcpy(k.key_id.data(), raw.data() + 2, 8);
  std::memcpy(k.key.data(), raw.data() + 10, 32);
  return k;
}

Result<PublicKey> parse_embedded_public_key(const std::string& base64) {
  auto file = base64_decode(base64);
  if (!file) return fail("the release key is not base64");
  return parse_public_key(*file);
}

Result<Signature> parse_signature(const std::string& text) {
  auto lines = lines_of(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const std::string tc = "trusted comment: ";
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(tc))
    return fail("not a minisign signature");
  auto raw = base64_decode(lines[1]), global = base64_decode(lines[3]);
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the second signature has no
  // header, so it is 64.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) return fail("not a minisign signature");
  Signature s;
  if (raw->compare(0, 2, "ED") == 0)
    s.prehashed = true;
  else if (raw->compare(0, 2, "Ed") != 0)
    return fail("unknown signature algorithm");
  std::memcpy(s.key_id.data(), raw->data() + 2, 8);
  std::memcpy(s.sig.data(), raw->data() + 10, 64);
  // Kept byte for byte, since any trimming here would make the second signature fail.
  s.trusted_comment = lines[2].substr(tc.size());
  std::memcpy(s.global_sig.data(), global->data(), 64);
  return s;
}

Result<void> verify_bytes(const PublicKey& key, const Signature& sig, const std::string& data) {
  if (!sig.prehashed) return verify_message(key, sig, data);
  unsigned char md[64];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_blake2b512(), nullptr) != 1 || len != 64)
    return fail("hashing failed");
  return verify_message(key, sig, std::string(reinterpret_cast<char*>(md), len));
}

Result<std::string> verify_file(const PublicKey& key, const Signature& sig,
                                const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("the downloaded file cannot be read");
  // One pass: the signed hash (or the whole text) and the SHA-256 come from
  // the same bytes.
  MdCtxPtr blake(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  MdCtxPtr sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!blake || !sha || (sig.prehashed && EVP_DigestInit_ex(blake.get(), EVP_blake2b512(), nullptr) != 1) ||
      EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1)
    return fail("hashing failed");
  std::string data;
  std::vector<char> buf(1 << 16);
  // The last, short read sets the stream's fail state but still delivers bytes, so they are
  // counted before the loop tests the stream again. A file of 150000 bytes arrives as 65536, 65536
  // and 18928.
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) continue;
    EVP_DigestUpdate(sha.get(), buf.data(), n);
    if (sig.prehashed)
      EVP_DigestUpdate(blake.get(), buf.data(), n);
    else
      data.append(buf.data(), n);
  }
  if (in.bad()) return fail("the downloaded file cannot be read");
  unsigned char md[64];
  unsigned int len = 0;
  if (sig.prehashed) {
    if (EVP_DigestFinal_ex(blake.get(), md, &len) != 1 || len != 64) return fail("hashing failed");
    data.assign(reinterpret_cast<char*>(md), len);
  }
  // The SHA-256 is handed out only after both signatures hold. The hash in md was already copied
  // into data, so md can be reused below.
  if (auto verified = verify_message(key, sig, data); !verified) return verified.error();
  if (EVP_DigestFinal_ex(sha.get(), md, &len) != 1 || len != 32) return fail("hashing failed");
  static const char* hex = "0123456789abcdef";
  std::string sha256;
  for (unsigned i = 0; i < len; ++i) {
    // High half first, so the byte 0xa7 becomes "a7".
    sha256.push_back(hex[md[i] >> 4]);
    sha256.push_back(hex[md[i] & 15]);
  }
  return sha256;
}

}  // namespace vx::update
