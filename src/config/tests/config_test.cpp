/*
 * Checks the access list, the glob matcher, the opener's scope and the content-security policy.
 * The policy tests do not look at the configured string: served_policy resolves the start page as
 * the program would and splits the policy that comes back, so changes made while resolving are
 * tested too. The last test compares the configured deep-link scheme with the desktop file in the
 * source tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "assets/resolve.hpp"
#include "config/config.hpp"
#include "testkit/testkit.hpp"

using namespace vx::config;

// The allowed rows come first; the others differ from an allowed call in window, origin or
// operation. "main2" shows that a label must match in full, not just at its start.
TEST(AccessList, DecidesPerOperationWindowAndOrigin) {
  auto acl = default_access_list();
  struct Case {
    const char* op;
    const char* window;
    bool local;
    bool allowed;
  } cases[] = {
      {"window:inner_size", "main", true, true},
      {"deep_link:get_current", "main", true, true},
      {"opener:open_url", "main", true, true},
      {"fs:write_file", "main", true, true},
      {"updater:check", "main", true, true},
      {"window:set_language", "main", true, true},
      {"window:inner_size", "other", true, false},  // only the window "main"
      {"window:inner_size", "main2", true, false},
      {"window:inner_size", "main", false, false},    // remote pages get nothing
      {"window:set_title", "main", true, false},      // window changes
      {"clipboard:write_text", "main", true, false},  // clipboard goes through copy_text
      {"fs:read_file", "main", true, false},
      {"fs:remove", "main", true, false},
      {"deep_link:register", "main", true, false},
      {"", "main", true, false},
  };
  for (const auto& c : cases) {
    auto r = check_access(acl, c.op, c.window, c.local);
    EXPECT_EQ(r.ok(), c.allowed) << c.op << " " << c.window;
    // The whole text is compared, since it is what the caller gets to see. For the empty operation
    // it holds two spaces in a row.
    if (!r) {
      EXPECT_EQ(r.error().text, std::string("Command ") + c.op + " not allowed by ACL");
    }
  }
}

TEST(AccessList, GlobsAndOpenerScope) {
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_TRUE(glob_match("ma*", "main"));
  EXPECT_TRUE(glob_match("m?in", "main"));
  EXPECT_FALSE(glob_match("main", "Main"));
  EXPECT_TRUE(glob_match("*", ""));
  for (const char* ok : {"https://example.test/x", "http://a", "mailto:a@b.test", "tel:+1234"})
    EXPECT_TRUE(opener_allows(ok)) << ok;
  // The refused list includes the program's own deep-link scheme, a known scheme in capitals and
  // the empty string.
  for (const char* no :
       {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "HTTPS://x", "xuqa://check", ""})
    EXPECT_FALSE(opener_allows(no)) << no;
}

// The served policy, directive by directive: name -> sources.
std::map<std::string, std::vector<std::string>> served_policy() {
  // value_or turns a missing policy into an empty map, so the expectation above it reports the
  // failure and the callers still run.
  auto c = build_app_context(vx::assets::embedded_assets());
  auto page = vx::assets::resolve_asset(*c.assets, "/", c.csp_production);
  EXPECT_TRUE(page.csp);
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream directives(page.csp.value_or(""));
  for (std::string d; std::getline(directives, d, ';');) {
    std::istringstream words(d);
    std::string name, source;
    words >> name;
    // Browsers ignore a repeated directive, while this map would merge its sources with the first
    // one's; a repeat therefore has to fail here.
    EXPECT_FALSE(out.contains(name)) << name;
    auto& sources = out[name];
    while (words >> source) sources.push_back(source);
  }
  return out;
}

bool has(const std::vector<std::string>& sources, const std::string& s) {
  return std::find(sources.begin(), sources.end(), s) != sources.end();
}

TEST(Configuration, ServedPolicyRefusesInlineScriptEvalFramesFormsAndPlugins) {
  // Indexing the map with a directive that is not there yields an empty list, which fails the
  // comparisons below.
  auto p = served_policy();
  EXPECT_EQ(p["default-src"], std::vector<std::string>{"'self'"});
  // Scripts: the page's own files and the hashes of the embedded ones only.
  ASSERT_TRUE(has(p["script-src"], "'self'"));
  // production_csp contains no hashes, so those met here were added while the page was resolved.
  // The assertion before the loop matters because an empty list would pass it unchecked.
  for (const auto& s : p["script-src"])
    EXPECT_TRUE(s == "'self'" || s.starts_with("'sha256-") || s.starts_with("'sha384-")) << s;
  EXPECT_TRUE(has(p["style-src"], "'unsafe-inline'"));  // inline style attributes
  EXPECT_EQ(p["object-src"], std::vector<std::string>{"'none'"});
  EXPECT_EQ(p["frame-src"], std::vector<std::string>{"'none'"});
  EXPECT_EQ(p["form-action"], std::vector<std::string>{"'none'"});
  EXPECT_EQ(p["base-uri"], std::vector<std::string>{"'self'"});
}

TEST(Configuration, ServedPolicyConnectsOnlyToTheAssetOriginAndTheOutsideSources) {
  auto connect = served_policy()["connect-src"];
  EXPECT_TRUE(has(connect, "'self'"));
  EXPECT_TRUE(has(connect, kAssetOrigin));
  for (const auto& s : connect) {
    // The asset origin has a scheme of its own and would fail the TLS test below.
    if (s == "'self'" || s == kAssetOrigin) continue;
    // A named host over TLS: no bare scheme, no wildcard host, no local server.
    EXPECT_TRUE(s.starts_with("https://") || s.starts_with("wss://")) << s;
    // Still runs when the expectation above failed. Without "://" the find gives npos, and adding
    // 3 wraps it to 2; min keeps the start within the string. A bare "wss:" leaves "s:", which
    // fails for want of a dot.
    auto host = s.substr(std::min(s.size(), s.find("://") + 3));
    EXPECT_NE(host.find('.'), std::string::npos) << s;
    EXPECT_EQ(host.find("localhost"), std::string::npos) << s;
  }
}

TEST(Configuration, TheDesktopFileRegistersTheConfiguredScheme) {
  // An empty table will do, because build_app_context stores its address without looking inside.
  vx::assets::AssetTable empty({}, {}, {});
  auto schemes = build_app_context(empty).services["deep-link"]["desktop"]["schemes"];
  ASSERT_EQ(schemes, vx::Json::array({kDeepLinkScheme}));
  auto desktop = vx::testkit::read_file(vx::testkit::source_path("src/shell/ai.gorvel.xuqa.desktop"));
  // The line breaks and the closing ";" pin the entire line, so a longer scheme name or a second
  // type on it fails the test.
  EXPECT_NE(desktop.find(std::string("\nMimeType=x-scheme-handler/") + kDeepLinkScheme + ";\n"),
            std::string::npos);
}
