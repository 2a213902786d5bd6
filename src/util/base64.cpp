#include "util/base64.hpp"

#include <openssl/evp.h>

#include <memory>

namespace vx {

std::string base64_encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  // OpenSSL's decoder takes "-" as the end of the data (a PEM footer); here
  // it is just not Base64.
  if (text.find('-') != std::string_view::npos) return Error{"not base64"};
  std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> ctx(EVP_ENCODE_CTX_new(),
                                                                      EVP_ENCODE_CTX_free);
  if (!ctx) return Error{"could not set up a base64 decoder"};
  EVP_DecodeInit(ctx.get());
  std::string out(text.size() / 4 * 3 + 3, '\0');
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, last = 0;
  if (EVP_DecodeUpdate(ctx.get(), to, &n, reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<int>(text.size())) < 0 ||
      EVP_DecodeFinal(ctx.get(), to + n, &last) != 1)
    return Error{"not base64"};
  out.resize(static_cast<std::size_t>(n + last));
  return out;
}

}  // namespace vx
