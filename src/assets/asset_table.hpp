#pragma once
// The front end compiled into the program: brotli-compressed files keyed by
// path ("/index.html", "/assets/x.js"), plus the script hashes the page's
// content-security policy needs.
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::assets {

struct AssetEntry {
  std::string_view key;  // "/" + path below the build output
  const unsigned char* data;
  std::size_t size;      // compressed
  std::size_t raw_size;  // uncompressed
};

class AssetTable {
 public:
  // `entries` must be sorted by key (the generator writes them so).
  AssetTable(std::span<const AssetEntry> entries, std::vector<std::string> script_hashes,
             std::map<std::string, std::vector<std::string>, std::less<>> page_hashes);

  // Decompressed bytes; nullopt when absent or when the entry does not decompress.
  std::optional<std::string> get(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  std::span<const AssetEntry> entries() const { return entries_; }
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }
  // The script hashes, then the page's own extra sources.
  std::vector<std::string> policy_sources(std::string_view page_key) const;

 private:
  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries_;
  std::vector<std::string> script_hashes_;
  std::map<std::string, std::vector<std::string>, std::less<>> page_hashes_;
};

// The table generated from ui/dist (or the placeholder page) at build time.
const AssetTable& embedded_assets();

// Brotli helpers (the generator and the tests build tables with them).
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t hint);

}  // namespace vx::assets
