#include "terminal/hostkeys.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include <fmt/format.h>
#include <openssl/sha.h>

#include "util/atomic_save.hpp"
#include "util/base64.hpp"
#include "util/io.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace fs = std::filesystem;

std::optional<HostKeyPins> parse_host_key_pins(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  auto parsed = parse_json(text);
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  HostKeyPins pins;
  for (auto& [k, v] : parsed->value.items()) {
    if (!v.is_string()) return std::nullopt;
    pins[k] = v.get<std::string>();
  }
  return pins;
}

namespace {

std::mutex& host_key_lock() {
  static std::mutex m;
  return m;
}

using Pins = HostKeyPins;

// The pins; a failure with the errno as its code when the file could not be
// read (no descriptor left, no permission), with code 0 when it is damaged.
Result<Pins> read_store(const fs::path& path) {
  remove_stale_temporaries(path.has_parent_path() ? path.parent_path().string() : ".",
                           {path.filename().string()});
  const Error damaged{"The store of trusted host keys is unreadable"};
  auto unreadable = [&](int err) {
    return Error{fmt::format("Could not read {}: {}", path.string(), os_error_text(err)), err};
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Pins{};
    return unreadable(errno);
  }
  std::string text;
  auto read = read_all(fd, text);
  ::close(fd);
  if (!read) return read.error().code ? unreadable(read.error().code) : damaged;
  auto pins = parse_host_key_pins(text);
  if (!pins) return damaged;
  return std::move(*pins);
}

// Writes the store through its temporary sibling.
Result<void> write_store(const fs::path& path, const Pins& pins) {
  Json obj = Json::object();
  for (auto& [k, v] : pins) {
    // Writing JSON refuses text that is not UTF-8; say so instead.
    if (!is_valid_utf8(k) || !is_valid_utf8(v)) return Error{"A host name or key is not valid UTF-8"};
    obj[k] = v;
  }
  std::string text = obj.dump(2);
  std::error_code ec;
  if (path.has_parent_path()) {
    // A data directory made here is private, as the vault makes it.
    if (fs::create_directories(path.parent_path(), ec)) ::chmod(path.parent_path().c_str(), 0700);
    if (ec) return os_failure(ec.value());
  }
  SaveOptions secret;
  secret.mode = 0600;
  secret.exact_mode = true;
  return save_file_atomically(path.string(), text, secret);
}

// The event that tells the pane what was decided about the key.
HostKeyTrust emit_hostkey(const PaneEmitter* em, HostKeyTrust trust, const std::string& label,
                          const std::string& fingerprint, Json extra = Json::object()) {
  if (em) {
    Json payload{{"host", label}, {"status", host_key_status(trust)}, {"got", fingerprint}};
    payload.update(extra);
    emit_pane_event(*em, "terminal://hostkey", std::move(payload));
  }
  return trust;
}

}  // namespace

Result<fs::path> known_hosts_path(const App& app) {
  auto dir = app_data_dir(app);
  if (!dir) return dir.error();
  return *dir / "known_hosts.json";
}

std::string host_label(const std::string& host, std::uint16_t port) {
  return host + ":" + std::to_string(port);
}

std::string fingerprint_text(std::string_view blob) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), digest);
  std::string b64 = base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return "SHA256:" + b64;
}

bool host_key_trusted(HostKeyTrust t) {
  return t == HostKeyTrust::Known || t == HostKeyTrust::New || t == HostKeyTrust::PinFailed;
}

const char* host_key_status(HostKeyTrust t) {
  switch (t) {
    case HostKeyTrust::Known:
      return "";
    case HostKeyTrust::New:
      return "new";
    case HostKeyTrust::PinFailed:
      return "pin-failed";
    case HostKeyTrust::Changed:
      return "changed";
    case HostKeyTrust::StoreReset:
      return "store-reset";
    case HostKeyTrust::StoreUnreadable:
      return "";
  }
  return "";
}

HostKeyTrust check_host_key(const PaneEmitter* em, const fs::path& store, const std::string& label,
                            const std::string& fingerprint, std::string* stored) {
  std::lock_guard lk(host_key_lock());
  auto pins = read_store(store);
  if (!pins && pins.error().code) {
    // Not damaged, just not readable now: its pins must survive.
    if (stored) *stored = pins.error().text;
    return HostKeyTrust::StoreUnreadable;
  }
  if (!pins) {
    fs::path aside = store;
    aside += ".corrupt";
    ::rename(store.c_str(), aside.c_str());
    return emit_hostkey(em, HostKeyTrust::StoreReset, label, fingerprint);
  }
  auto it = pins->find(label);
  if (it != pins->end()) {
    if (it->second == fingerprint) return HostKeyTrust::Known;
    if (stored) *stored = it->second;
    return emit_hostkey(em, HostKeyTrust::Changed, label, fingerprint, {{"expected", it->second}});
  }
  (*pins)[label] = fingerprint;
  if (auto saved = write_store(store, *pins); !saved)
    return emit_hostkey(em, HostKeyTrust::PinFailed, label, fingerprint, {{"message", saved.error().text}});
  return emit_hostkey(em, HostKeyTrust::New, label, fingerprint);
}

Result<void> forget_host_key(const fs::path& store, const std::string& label,
                             const std::string& fingerprint) {
  std::lock_guard lk(host_key_lock());
  auto pins = read_store(store);
  if (!pins) return pins.error();
  auto it = pins->find(label);
  if (it == pins->end()) return {};
  // Only the key the user was shown; a pin changed meanwhile stays.
  if (it->second != fingerprint)
    return Error{fmt::format("The stored key for {} is no longer {}", label, fingerprint)};
  pins->erase(it);
  return write_store(store, *pins);
}

}  // namespace vx
