#include "config/config.hpp"

#include <fmt/format.h>

#include <stdexcept>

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

}  // namespace

std::string production_csp() {
  return fmt::format(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data:; font-src 'self'; worker-src 'self' blob:; media-src 'self' blob:; "
      "connect-src 'self' {} {}; object-src 'none'; frame-src 'none'; base-uri 'self'; form-action 'none'",
      kAssetOrigin, kOutsideSources);
}

std::string development_csp() {
  return fmt::format(
      "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
      "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
      "worker-src 'self' blob:; media-src 'self' blob:; connect-src 'self' {} ws://localhost:* "
      "ws://127.0.0.1:* http://localhost:* http://127.0.0.1:* {}; object-src 'none'",
      kAssetOrigin, kOutsideSources);
}

Result<SemVer> parse_semver(const std::string& text) {
  SemVer v;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u%c", &v.major, &v.minor, &v.patch, &tail) != 3)
    return Error{"not a semantic version: " + text};
  return v;
}

std::vector<std::string> EmbeddedConfiguration::deep_link_schemes() const {
  std::vector<std::string> out;
  if (!services.contains("deep-link")) return out;
  const Json& desktop = services["deep-link"]["desktop"];
  // One protocol entry or a list of them, each with its schemes.
  auto take = [&](const Json& entry) {
    if (entry.contains("schemes"))
      for (const auto& s : entry["schemes"]) out.push_back(s.get<std::string>());
  };
  if (desktop.is_array())
    for (const auto& e : desktop) take(e);
  else
    take(desktop);
  return out;
}

EmbeddedConfiguration build_app_context(const assets::AssetTable& assets) {
  EmbeddedConfiguration c;
  c.product_name = "Vextorin";
  c.version = VX_VERSION;
  c.identifier = "ai.gorvel.xuqa";
  c.window =
      WindowConfig{"main", "index.html", c.product_name, 1280.0, 832.0, 980.0, 640.0, true, true, true};
  c.csp_production = production_csp();
  c.csp_development = development_csp();
  c.dev_url = "http://localhost:1420/";
  c.frontend_dist = "../dist";
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
             "icons/icon.ico"};
  Json schemes = Json::array({kDeepLinkScheme});
  Json desktop = {{"schemes", schemes}};
  c.services["deep-link"] = Json{{"desktop", desktop}};
  c.services["updater"] =
      Json{{"endpoints", Json::array({kUpdateEndpoint})}, {"pubkey", update::kReleasePubkey}};
  c.assets = &assets;
  c.description = "Vextorin - the network engineer's multi-tool";
  c.short_name = "xuqa";
  auto semver = parse_semver(c.version);
  if (!semver) throw std::invalid_argument(semver.error().text);
  c.semver = *semver;
  c.acl = default_access_list();
  return c;
}

}  // namespace vx::config
