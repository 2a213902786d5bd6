#pragma once
// How a request of the window (or the browser test host) finds its file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"

namespace vx::assets {

struct AssetResponse {
  int status = 200;
  std::string key;  // the entry served ("/index.html")
  std::string mime;
  std::string body;
  std::optional<std::string> csp;  // HTML pages only
};

// Cut at "?"/"#", drop one trailing "/", percent-decode (invalid UTF-8
// becomes U+FFFD); empty means "index.html"; no leading "/".
std::string normalize_request_path(std::string_view path);

// The keys tried for a normalized path, in order.
std::vector<std::string> candidate_keys(const std::string& normalized);

// MIME type by extension first (module scripts are refused under a wrong
// type), then by a recognisable signature, else application/octet-stream.
std::string mime_type_for(std::string_view key, std::string_view body);

// `policy` with `sources` appended to its script-src directive.
std::string extend_script_src(std::string_view policy, const std::vector<std::string>& sources);

// Resolves a request path; HTML pages carry `production_policy` with the
// table's script hashes. Status 500 when not even index.html exists.
AssetResponse resolve_asset(const AssetTable& table, std::string_view path,
                            std::string_view production_policy);

}  // namespace vx::assets
