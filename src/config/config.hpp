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

namespace vx::config {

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

// Entries kept as data that nothing in the running program reads: the
// package short name; the development policy, development server address
// and front-end output folder (the window only ever serves the embedded
// front end under the production policy); the bundle icons, of which the
// .icns and .ico ones belong to other platforms' packages; and the
// "deep-link" service's schemes (the desktop file registers the scheme when
// the program is installed). The updater compares the version as text.
struct EmbeddedConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string short_name;
  WindowConfig window;
  std::string csp_production;
  std::string csp_development;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> icons;
  Json services;  // "deep-link", "updater"
  const assets::AssetTable* assets = nullptr;
  CommandAccessList acl;
};

// The asset protocol's scheme and host: pages live at vextorin://app/.
inline constexpr const char* kAssetScheme = "vextorin";
inline constexpr const char* kAssetOrigin = "vextorin://app";
// The deep-link scheme the desktop file registers.
inline constexpr const char* kDeepLinkScheme = "xuqa";

EmbeddedConfiguration build_app_context(const assets::AssetTable& assets);

}  // namespace vx::config
