/*
 * Checks path resolution, MIME types and policy extension against a small table, then checks the
 * table built into the program. Fixture compresses its files at run time and builds an AssetTable
 * over them, so the resolving tests run the real lookup and decompression. The embedded tests
 * instead walk the generated table and look for content that the policy or the notices page
 * depends on.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "assets/asset_table.hpp"
#include "assets/resolve.hpp"

using namespace vx::assets;

namespace {

std::string compress(const std::string& in) {
  // The buffer starts at the encoder's upper bound plus some slack. n goes in as the capacity and
  // comes back as the bytes written, so the string is cut to n afterwards.
  std::string out(BrotliEncoderMaxCompressedSize(in.size()) + 16, '\0');
  std::size_t n = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                    reinterpret_cast<const std::uint8_t*>(in.data()), &n,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(n);
  return out;
}

// A small table shaped like the real one, plus one entry that does not decompress.
struct Fixture {
  // These strings own what the entries point to, and the table in turn views entries, so none of
  // the three vectors may change once the table exists.
  std::vector<std::string> keys, blobs;
  std::vector<AssetEntry> entries;
  std::unique_ptr<AssetTable> table;
  Fixture(bool with_index = true) {
    // The list has to stay in byte order of the keys, because the table searches it by bisection;
    // a new file must go in at its sorted place.
    std::vector<std::pair<std::string, std::string>> files = {
        {"/about.html", "<p>about</p>"},
        {"/assets/app-x1.js", "console.log(1)"},
        {"/assets/broken.js", ""},  // replaced by garbage below
        {"/assets/font-a.woff2", "wOF2...."},
        {"/assets/index-y.css", "body{}"},
        {"/docs/index.html", "<p>docs</p>"},
        {"/image.png", "\x89PNG\r\n\x1a\n..."},
        {"/index.html", "<!doctype html><p>app</p>"},
        {"/logo.svg", "<svg/>"},
        {"/naïve file.js", "x"},
    };
    for (auto& [k, v] : files) {
      if (k == "/index.html" && !with_index) continue;
      keys.push_back(k);
      blobs.push_back(k == "/assets/broken.js" ? std::string("\xff\xff\xff garbage") : compress(v));
    }
    // Entries are made in a second pass, after keys and blobs have stopped growing: a reallocation
    // would move the strings and leave the views dangling. i counts only the files kept, so it
    // stays in step with both vectors when the index is left out.
    std::size_t i = 0;
    for (auto& [k, v] : files) {
      if (k == "/index.html" && !with_index) continue;
      entries.push_back(
          {keys[i], reinterpret_cast<const unsigned char*>(blobs[i].data()), blobs[i].size(), v.size()});
      ++i;
    }
    table = std::make_unique<AssetTable>(entries, std::vector<std::string>{"'sha256-AAA='", "'sha256-BBB='"},
                                         std::map<std::string, std::vector<std::string>, std::less<>>{
                                             {"/index.html", {}}, {"/about.html", {"'sha256-PAGE='"}}});
  }
};

// script-src stands in the middle here, so the hashes must land before its semicolon and not at
// the end of the text.
const char* kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; form-action 'none'";

}  // namespace

TEST(AssetResolve, RequestPathsFindTheirEntries) {
  Fixture f;
  struct Case {
    const char* path;
    const char* key;
    const char* mime;
  } cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/assets/app-x1.js", "/assets/app-x1.js", "text/javascript"},
      {"/assets/app-x1.js?v=3", "/assets/app-x1.js", "text/javascript"},
      {"/assets/app-x1.js#frag", "/assets/app-x1.js", "text/javascript"},
      {"/assets/app-x1.js/", "/assets/app-x1.js", "text/javascript"},
      {"assets/app-x1.js", "/assets/app-x1.js", "text/javascript"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/na%C3%AFve%20file.js", "/naïve file.js", "text/javascript"},
      {"/assets/font-a.woff2", "/assets/font-a.woff2", "application/font-woff"},
      {"/assets/index-y.css", "/assets/index-y.css", "text/css"},
      {"/logo.svg", "/logo.svg", "image/svg+xml"},
      {"/image.png", "/image.png", "image/png"},
      // Names no file: the application page.
      {"/settings/network", "/index.html", "text/html"},
      {"/../../etc/passwd", "/index.html", "text/html"},
      {"/ASSETS/app-x1.js", "/index.html", "text/html"},
      {"/%ZZ", "/index.html", "text/html"},
      {"/%ff", "/index.html", "text/html"},
      // Does not decompress: counts as absent.
      {"/assets/broken.js", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    // Each row runs through the candidates. "/docs/" loses its slash, misses "/docs" and
    // "/docs.html" and hits "/docs/index.html". "/../../etc/passwd" is only compared with table
    // keys, matches none and ends at the index page. "/%ZZ" has no hex digits and stays literal.
    auto r = resolve_asset(*f.table, c.path, kPolicy);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.key, c.key) << c.path;
    EXPECT_EQ(r.mime, c.mime) << c.path;
  }
}

TEST(AssetResolve, NormalizesPaths) {
  EXPECT_EQ(normalize_request_path("/"), "index.html");
  // The cut at "?" leaves "/a/b/"; dropping the trailing slash and then the leading one gives
  // "a/b".
  EXPECT_EQ(normalize_request_path("/a/b/?x#y"), "a/b");
  EXPECT_EQ(normalize_request_path("/%ff"), "\xEF\xBF\xBD");  // U+FFFD
  EXPECT_EQ(normalize_request_path("/a%2"), "a%2");
}

TEST(AssetResolve, HtmlCarriesThePolicyWithScriptHashes) {
  Fixture f;
  auto page = resolve_asset(*f.table, "/", kPolicy);
  ASSERT_TRUE(page.csp);
  // The index page has no sources of its own, so only the two shared hashes are added.
  EXPECT_EQ(
      *page.csp,
      "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self' 'unsafe-inline'; "
      "form-action 'none'");
  EXPECT_EQ(page.body, "<!doctype html><p>app</p>");
  auto about = resolve_asset(*f.table, "/about.html", kPolicy);
  ASSERT_TRUE(about.csp);
  // The page's own hash follows the shared ones, and the semicolon in the pattern shows that it
  // closes the directive.
  EXPECT_NE(about.csp->find("'sha256-BBB=' 'sha256-PAGE=';"), std::string::npos);
  EXPECT_FALSE(resolve_asset(*f.table, "/assets/app-x1.js", kPolicy).csp);
  // script-src as the last directive, and a policy without one.
  EXPECT_EQ(extend_script_src("default-src 'self'; script-src 'self'", {"'h'"}),
            "default-src 'self'; script-src 'self' 'h'");
  EXPECT_EQ(extend_script_src("default-src 'self'", {"'h'"}), "default-src 'self'");
}

TEST(AssetResolve, NoIndexAnswers500) {
  Fixture f(false);
  // With no index page all four candidates miss, which is the one way to a 500; files that do
  // exist are still served.
  EXPECT_EQ(resolve_asset(*f.table, "/nothing", kPolicy).status, 500);
  EXPECT_EQ(resolve_asset(*f.table, "/logo.svg", kPolicy).status, 200);
}

TEST(AssetResolve, MimeByExtensionBeforeContent) {
  // A script whose text looks like HTML is still served as a script.
  EXPECT_EQ(mime_type_for("/a.js", "<!doctype html>"), "text/javascript");
  EXPECT_EQ(mime_type_for("/blob", "\x89PNG\r\n\x1a\n"), "image/png");
  EXPECT_EQ(mime_type_for("/blob", "??"), "application/octet-stream");
}

TEST(EmbeddedAssets, EveryEntryDecompressesAndEveryScriptIsHashed) {
  const auto& t = embedded_assets();
  // An assertion, not an expectation, since the checks after it mean little without an index page.
  ASSERT_TRUE(t.contains("/index.html"));
  std::size_t scripts = 0;
  for (const auto& e : t.entries()) {
    // Going through get rather than the entry's own bytes also exercises the search, so an entry
    // out of key order can show up here as missing.
    auto body = t.get(e.key);
    ASSERT_TRUE(body) << e.key;
    EXPECT_EQ(body->size(), e.raw_size) << e.key;
    if (e.key.ends_with(".js")) ++scripts;
  }
  // The shared list must hold one hash for each .js entry.
  EXPECT_EQ(t.script_hashes().size(), scripts);
  for (const auto& h : t.script_hashes()) {
    // A SHA-256 digest of 32 bytes takes 44 base64 characters; with the 8 of "'sha256-" and the
    // closing quote that makes 8 + 44 + 1 = 53.
    EXPECT_EQ(h.size(), 53u) << h;
    EXPECT_TRUE(h.starts_with("'sha256-")) << h;
  }
}

// What the production policy would refuse must not be in the build: inline
// scripts in the page, fonts inlined as data URIs.
TEST(EmbeddedAssets, NothingThePolicyRefuses) {
  const auto& t = embedded_assets();
  auto page = t.get("/index.html");
  ASSERT_TRUE(page);
  for (std::size_t at = page->find("<script"); at != std::string::npos; at = page->find("<script", at + 1)) {
    // The tag text stops before ">". If there is none, the count is huge and substr clamps it to
    // the rest of the page.
    std::string tag = page->substr(at, page->find('>', at) - at);
    // The leading space keeps an attribute such as data-src= from passing as src=.
    EXPECT_NE(tag.find(" src="), std::string::npos) << "inline script in index.html: " << tag;
  }
  for (const auto& e : t.entries()) {
    if (!e.key.ends_with(".css")) continue;
    auto css = t.get(e.key);
    ASSERT_TRUE(css);
    // The bare, double-quoted and single-quoted spellings of url() are separate texts, so each
    // needs its own pattern.
    for (const char* inlined : {"url(data:font", "url(data:application/font", "url(data:application/x-font",
                                "url(\"data:font", "url('data:font"})
      EXPECT_EQ(css->find(inlined), std::string::npos) << e.key << " inlines a font";
  }
}

// The notices the About dialog and the Settings page show: the package's
// copyright file, covering the compiled-in libraries and, once the UI is
// built, what its bundle holds.
TEST(EmbeddedAssets, ThirdPartyNoticesAreServed) {
  const auto& t = embedded_assets();
  auto notices = t.get("/third-party-notices.txt");
  ASSERT_TRUE(notices);
  EXPECT_TRUE(
      notices->starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
  // Every path is a source path (the libraries' own sources for headers),
  // and every licence comes with its full text.
  for (const char* part :
       {"\nFiles: include/nlohmann/*", "\nFiles: include/asio/*", "\nFiles: include/fmt/*",
        "\nLicense: CC-BY-3.0-US\n Creative Commons Attribution 3.0 United States\n", "\n 1. Definitions\n"})
    EXPECT_NE(notices->find(part), std::string::npos) << part;
  // The newline ties the match to the start of a line, so the same words inside a licence text do
  // not count.
  EXPECT_EQ(notices->find("\nFiles: usr/"), std::string::npos);
  // With the placeholder page there is no UI bundle to give notice of, so the test ends here and
  // the type check at the bottom is skipped too.
  if (t.contains("/assets/placeholder.js")) return;
  for (const char* part :
       {"\nFiles: ui/node_modules/react/*", "\nFiles: ui/node_modules/@fontsource/poppins/*",
        "\nFiles: ui/node_modules/dijkstrajs/*\nCopyright: 2008 Wyatt Baldwin <self@wyattbaldwin.com>\n"})
    EXPECT_NE(notices->find(part), std::string::npos) << part;
  // The notices are not HTML, so the policy argument goes unused and the type comes from the .txt
  // extension.
  auto r = resolve_asset(t, "/third-party-notices.txt", "");
  EXPECT_EQ(r.mime, "text/plain");
}
