/*
 * Puts together the configuration the program starts with, from constants, the access list and the
 * asset table handed in. Both policy builders insert the same asset origin and outside sources
 * into connect-src, so a host added to kOutsideSources reaches both policies. Nothing is read from
 * disk or from the environment here.
 */
#include "config/config.hpp"

#include <fmt/format.h>

#include "build_version.hpp"
#include "update/release_key.hpp"

namespace vx::config {

namespace {

// Outside sources the front end may connect to, in order: speed-test locate
// service and measurement servers, our static site (OUI registry), our
// hosted back end (remote checks, update manifest), an IP echo service and
// a public WebSocket relay.
constexpr const char* kOutsideSources =
    "https://locate.measurementlab.net wss://*.measurement-lab.org wss://*.mlab-oti.measurement-lab.org "
    "wss://*.mlab-staging.measurement-lab.org https://www.vextorin.app https://api.vextorin.app "
    "https://api.ipify.org https://stat.ripe.net wss://relay.vextorin.app";

constexpr const char* kUpdateEndpoint =
    "https://api.vextorin.app/storage/v1/object/public/releases/latest.json";

// Inline styles are allowed but inline scripts and eval are not. The two placeholders are filled
// in order, asset origin first; a literal brace added to this text would have to be doubled for
// fmt.
std::string production_csp() {
  return fmt::format(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data:; font-src 'self'; worker-src 'self' blob:; media-src 'self' blob:; "
      "connect-src 'self' {} {}; object-src 'none'; frame-src 'none'; base-uri 'self'; form-action 'none'",
      kAssetOrigin, kOutsideSources);
}

// Looser than the production policy: inline scripts and eval are allowed, as are plain HTTP and
// WebSocket connections to any local port.
std::string development_csp() {
  return fmt::format(
      "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
      "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
      "worker-src 'self' blob:; media-src 'self' blob:; connect-src 'self' {} ws://localhost:* "
      "ws://127.0.0.1:* http://localhost:* http://127.0.0.1:* {}; object-src 'none'",
      kAssetOrigin, kOutsideSources);
}

}  // namespace

EmbeddedConfiguration build_app_context(const assets::AssetTable& assets) {
  EmbeddedConfiguration c;
  c.product_name = "Vextorin";
  c.version = VX_VERSION;
  c.identifier = "ai.gorvel.xuqa";
  // Filled by position, so the values must follow the field order of WindowConfig: 1280 by 832 is
  // the size, 980 by 640 the minimum. The label "main" must stay equal to the window pattern in
  // default_access_list, or check_access refuses this window every operation.
  c.window =
      WindowConfig{"main", "index.html", c.product_name, 1280.0, 832.0, 980.0, 640.0, true, true, true};
  c.csp_production = production_csp();
  c.csp_development = development_csp();
  c.dev_url = "http://localhost:1420/";
  c.frontend_dist = "../dist";
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
             "icons/icon.ico"};
  // Json::array keeps this a list even with a single scheme in it.
  Json schemes = Json::array({kDeepLinkScheme});
  Json desktop = {{"schemes", schemes}};
  c.services["deep-link"] = Json{{"desktop", desktop}};
  c.services["updater"] =
      Json{{"endpoints", Json::array({kUpdateEndpoint})}, {"pubkey", update::kReleasePubkey}};
  // Only the address is stored, so the table must outlive the configuration and its copies.
  c.assets = &assets;
  c.description = "Vextorin - the network engineer's multi-tool";
  c.short_name = "xuqa";
  c.acl = default_access_list();
  return c;
}

}  // namespace vx::config
