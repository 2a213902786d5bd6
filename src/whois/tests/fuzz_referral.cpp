#include <cstddef>
#include <cstdint>
#include <string>

#include "util/https.hpp"
#include "whois/whois.hpp"

// A WHOIS reply's referral and an RDAP redirect's Location, both from the
// same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  (void)vx::whois_referral(text);
  (void)vx::https_redirect_target("https://rdap.test/ip/192.0.2.1", text);
  (void)vx::encode_path_segment(text);
  return 0;
}
