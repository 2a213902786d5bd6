#pragma once
// The release-signing public key built into the program and its root update
// step: a minisign public key file, base64.

namespace vx::update {

inline constexpr const char* kReleasePubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNjNGMUJDRTVCRTZGRTlEQgpSV1RiNlcrKzVienhZOHNNdVA1WG9T"
    "VlFSTmU1RXFVbC8wQVc0Z2syRXVSTU1jaWVLL2tjeUNFbAo=";

}  // namespace vx::update
