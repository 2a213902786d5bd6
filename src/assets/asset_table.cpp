/*
 * Finds brotli-compressed entries by binary search and unpacks them on request. A lookup goes
 * through find and then brotli_decompress; nothing is cached, so each call produces a fresh
 * string. The table holds only a view of the entries, so their array and the bytes they point to
 * must outlive it, while the script hashes are moved in and owned.
 */
#include "assets/asset_table.hpp"

#include <algorithm>
#include <cstdint>

#include <brotli/decode.h>

namespace vx::assets {

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::vector<std::string> script_hashes,
                       std::map<std::string, std::vector<std::string>, std::less<>> page_hashes)
    : entries_(entries), script_hashes_(std::move(script_hashes)), page_hashes_(std::move(page_hashes)) {}

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  // lower_bound gives the first key not less than the wanted one, which may be another key:
  // looking for "/b" among "/a" and "/c" lands on "/c".
  if (it == entries_.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* e = find(key);
  if (!e) return std::nullopt;
  return brotli_decompress(e->data, e->size, e->size);
}

std::vector<std::string> AssetTable::policy_sources(std::string_view page_key) const {
  std::vector<std::string> out = script_hashes_;
  if (auto it = page_hashes_.find(page_key); it != page_hashes_.end())
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t hint) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::string out;
  out.reserve(hint);
  const std::uint8_t* next_in = data;
  std::size_t avail_in = size;
  BrotliDecoderResult r;
  do {
    std::uint8_t buf[16384];
    std::uint8_t* next_out = buf;
    std::size_t avail_out = sizeof buf;
    // All the input is offered from the first call, so the loop goes on only for more output, at
    // most 16384 bytes a pass. A decoder that asks for more input has met a truncated stream.
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buf), sizeof buf - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(st);
  // Trailing garbage or a truncated stream both count as "does not decompress".
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

}  // namespace vx::assets
