#include <gtest/gtest.h>

#include "config/config.hpp"

using namespace vx::config;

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
  for (const char* no :
       {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "HTTPS://x", "xuqa://check", ""})
    EXPECT_FALSE(opener_allows(no)) << no;
}

TEST(Configuration, DeepLinkSchemesReadFromTheServiceEntry) {
  vx::assets::AssetTable empty({}, {}, {});
  EXPECT_EQ(build_app_context(empty).deep_link_schemes(), std::vector<std::string>{"xuqa"});
}

TEST(Configuration, ProductionPolicyDirectivesInOrder) {
  std::string p = production_csp();
  const char* order[] = {"default-src 'self'",
                         "script-src 'self';",
                         "style-src 'self' 'unsafe-inline'",
                         "img-src 'self' data:;",
                         "font-src 'self';",
                         "worker-src 'self' blob:",
                         "media-src 'self' blob:",
                         "connect-src 'self' vextorin://app https://",
                         "object-src 'none'",
                         "frame-src 'none'",
                         "base-uri 'self'",
                         "form-action 'none'"};
  std::size_t at = 0;
  for (const char* d : order) {
    auto found = p.find(d, at);
    ASSERT_NE(found, std::string::npos) << d;
    at = found;
  }
  EXPECT_TRUE(p.ends_with("form-action 'none'"));
  EXPECT_EQ(p.find("unsafe-eval"), std::string::npos);
  EXPECT_EQ(p.find("localhost"), std::string::npos);
  EXPECT_TRUE(development_csp().ends_with("object-src 'none'"));
}

TEST(Configuration, SemVer) {
  auto v = parse_semver("0.1.53");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 1u);
  EXPECT_EQ(v->patch, 53u);
  for (const char* bad : {"1.2", "1.2.3x"}) {
    auto r = parse_semver(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().text, std::string("not a semantic version: ") + bad);
  }
}
