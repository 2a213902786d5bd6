#pragma once
// The compiled-in configuration: identity, the one window, the two
// content-security policies, service settings, the access list of the
// shell's own services and the embedded front end. Built once at start-up.
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_table.hpp"
#include "config/acl.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace vx::config {

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
};

struct WindowConfig {
  std::string label;
  std::string page;  // "index.html", served from the embedded assets
  std::string title;
  double width = 0, height = 0;
  double min_width = 0, min_height = 0;
  bool center = true;
  bool resizable = true;
  bool drag_drop = true;
};

struct EmbeddedConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string short_name;
  SemVer semver;
  WindowConfig window;
  std::string csp_production;
  std::string csp_development;  // kept as data; only the production policy is ever served
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> icons;
  Json services;  // "deep-link", "updater"
  const assets::AssetTable* assets = nullptr;
  CommandAccessList acl;

  std::vector<std::string> deep_link_schemes() const;
};

// The asset protocol's scheme and host: pages live at vextorin://app/.
inline constexpr const char* kAssetScheme = "vextorin";
inline constexpr const char* kAssetOrigin = "vextorin://app";
// The deep-link scheme the desktop file registers.
inline constexpr const char* kDeepLinkScheme = "xuqa";

std::string production_csp();
std::string development_csp();

// Throws on a broken constant (start-up turns that into a fatal error).
EmbeddedConfiguration build_app_context(const assets::AssetTable& assets);

// Parses "major.minor.patch"; "not a semantic version: <text>" otherwise.
Result<SemVer> parse_semver(const std::string& text);

}  // namespace vx::config
