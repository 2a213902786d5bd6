#pragma once
// Trust on first use for SSH host keys, kept in known_hosts.json.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.hpp"
#include "terminal/session.hpp"
#include "util/result.hpp"

namespace vx {

// app_data_dir/known_hosts.json; fails as app_data_dir does when the data
// folder is unknown.
Result<std::filesystem::path> known_hosts_path(const App& app);
// "host:port", exactly as stored.
std::string host_label(const std::string& host, std::uint16_t port);
// "SHA256:" and the unpadded Base64 of the SHA-256 of the public-key blob.
std::string fingerprint_text(std::string_view key_blob);

// The store's pins, label to fingerprint; nullopt when its text is damaged
// (not UTF-8, not a JSON object of texts).
using HostKeyPins = std::map<std::string, std::string>;
std::optional<HostKeyPins> parse_host_key_pins(std::string_view text);

// What is known of a server's host key.
enum class HostKeyTrust {
  Known,       // the pinned key
  New,         // pinned now
  PinFailed,   // accepted, but the pin could not be saved
  Changed,     // differs from the pinned key: refused
  StoreReset,  // the store was unreadable and moved aside: refused
  // The system could not read the store (no descriptor left...): refused,
  // the store left as it is.
  StoreUnreadable,
};
// Whether a connection may go on with the key.
bool host_key_trusted(HostKeyTrust t);
// The "status" of its terminal://hostkey event ("" for Known: no event).
const char* host_key_status(HostKeyTrust t);

// Accepts a known or newly pinned key; refuses a changed key or an
// unreadable store. Events go through `em` when given. For a changed key
// the stored fingerprint goes to `stored` when given; for a store the
// system could not read (no event), the error naming it and why.
HostKeyTrust check_host_key(const PaneEmitter* em, const std::filesystem::path& store,
                            const std::string& label, const std::string& fingerprint,
                            std::string* stored = nullptr);

// Forgets the pin of `label` when it is still `fingerprint`, so the next
// connection pins what the server offers then.
Result<void> forget_host_key(const std::filesystem::path& store, const std::string& label,
                             const std::string& fingerprint);

}  // namespace vx
