// Release signatures made by the release script, checked by the program's
// verifier; manifest reading and version order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "update/minisign.hpp"
#include "update/updater.hpp"
#include "util/json.hpp"

using namespace vx;
using namespace vx::update;
namespace fs = std::filesystem;

namespace {

const std::string kFixtures = testkit::source_path("src/update/tests/fixtures");

// Holds a temporary file to sign and the public half of the test release key. Tests sign through
// the real release script, so script and verifier are checked against one another.
class Signatures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-sig");
    file = dir + "/release.deb";
    // 100,004 bytes with a distinct ending: a reader that dropped the last part would compute
    // another result and fail to verify.
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x') << "tail";
    auto k = parse_public_key(testkit::read_file(kFixtures + "/test-only-release.pub"));
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an unset
    // key; TearDown still removes the folder.
    ASSERT_TRUE(k);
    key = *k;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs the script on `file`, then reads the signature it leaves beside it as `file`.minisig.
  // That path is the same for both keys and both forms, so the file on disk belongs to the latest
  // call.
  Signature sign(const std::string& key_file, bool legacy, const std::string& version = "1.2.3") {
    testkit::must("/usr/bin/python3 " + testkit::source_path("scripts/release_sign.py") + " sign --key " +
                  kFixtures + "/" + key_file + " --version " + version + " --url https://x.test/r.deb" +
                  (legacy ? " --legacy" : "") + " --manifest " + dir + "/m.json " + file);
    auto s = parse_signature(testkit::read_file(file + ".minisig"));
    EXPECT_TRUE(s) << s.error().text;
    // ASSERT macros return void and cannot be used here. A signature that does not parse is
    // recorded as a failure, and the caller gets an empty one instead of a dereferenced error.
    return s ? *s : Signature{};
  }
  std::string dir, file;
  PublicKey key;
};

}  // namespace

TEST_F(Signatures, PrehashedAndPlainFormsVerify) {
  // The default form signs a hash of the file, the legacy form the file's own bytes; the verifier
  // has to accept both.
  for (bool legacy : {false, true}) {
    Signature s = sign("test-only-release.key", legacy);
    EXPECT_EQ(s.prehashed, !legacy);
    auto whole = verify_file(key, s, file);
    ASSERT_TRUE(whole) << whole.error().text;
    EXPECT_EQ(whole->size(), 64u);
    auto bytes = verify_bytes(key, s, testkit::read_file(file));
    EXPECT_TRUE(bytes) << bytes.error().text;
    // The version travels in the trusted comment, which is signed too. The leading tab ties the
    // match to the start of a field.
    EXPECT_NE(s.trusted_comment.find("\tversion:1.2.3"), std::string::npos);
  }
}

TEST_F(Signatures, ChangedFileOtherKeyOrEditedCommentIsRefused) {
  for (bool legacy : {false, true}) {
    Signature s = sign("test-only-release.key", legacy);
    std::string data = testkit::read_file(file);
    // Flips one bit, turning an 'x' into 'y'. The length stays the same, so the content alone
    // gives the change away.
    data[5] ^= 1;
    auto changed = verify_bytes(key, s, data);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().text, "the signature does not match the file");

    // Turns both outcomes into text, so that a signature accepted by mistake shows up as
    // "verified" in the failure message.
    auto refusal = [&](const Signature& sig) {
      auto r = verify_file(key, sig, file);
      return r ? std::string("verified") : r.error().text;
    };
    Signature edited = s;
    // The file's signature still holds here. What fails is minisign's second signature, which
    // covers the first one together with the trusted comment.
    edited.trusted_comment += "\tversion:99.0.0";
    EXPECT_EQ(refusal(edited), "the signature's trusted comment does not verify");

    Signature other = sign("test-only-other.key", legacy);
    // The key id is compared before the signature itself, hence this answer and not a mismatch
    // with the file.
    EXPECT_EQ(refusal(other), "the signature was made with another key");
    // The same bytes claiming the expected key id still fail on the key.
    other.key_id = key.key_id;
    EXPECT_EQ(refusal(other), "the signature does not match the file");
  }
}

TEST(MinisignText, MalformedKeysAndSignaturesAreRefused) {
  // The layout is right but the payload is short: four Base64 characters with one pad carry two
  // bytes, where a minisign public key has 42.
  auto key = parse_public_key("untrusted comment: x\nRWQ=\n");
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().text, "not a minisign Ed25519 public key");
  // An embedded key is a whole key file encoded once more. The space and '!' lie outside the
  // Base64 alphabet, so this fails at the outer layer, before the key reader's own checks.
  auto embedded = parse_embedded_public_key("not base64!");
  ASSERT_FALSE(embedded);
  EXPECT_EQ(embedded.error().text, "the release key is not base64");
  EXPECT_FALSE(parse_signature(""));
  // The four lines stand in their proper order, so the refusal comes from the payloads: two and
  // three bytes, where minisign has 74 and 64.
  auto sig = parse_signature("untrusted comment: a\nRWQ=\ntrusted comment: b\nAAAA\n");
  ASSERT_FALSE(sig);
  EXPECT_EQ(sig.error().text, "not a minisign signature");
  // The embedded release key of this build reads.
  auto k = parse_embedded_public_key(
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNjNGMUJDRTVCRTZGRTlEQgpSV1RiNlcrKzVienhZOHNNdVA1WG"
      "9TVlFSTmU1"
      "RXFVbC8wQVc0Z2syRXVSTU1jaWVLL2tjeUNFbAo=");
  EXPECT_TRUE(k) << k.error().text;
}

// Builds after a release sort after it and before the next, newer builds of
// the line after older ones; dpkg, which installs them, agrees on each pair.
TEST(Versions, OrderAndMalformed) {
  // `want` is the exact result: -1 when a is older than b, 0 when equal, 1 when newer. Build
  // counts compare as numbers: in git20261216.99.a against git20261216.100.a, 99 comes before 100,
  // though as text it would come after. The count also decides before the hash, so 543.0000000 is
  // newer than 542.fffffff.
  struct Case {
    const char *a, *b;
    int want;
  } cases[] = {{"0.1.53", "0.1.53", 0},
               {"0.1.54", "0.1.53", 1},
               {"0.2.0", "0.1.99", 1},
               {"0.10.0", "0.9.9", 1},
               {"1.0.0", "0.99.99", 1},
               {"0.1.9", "0.1.10", -1},
               {"0.1.53+git20261216.542.6a9bbf3", "0.1.53", 1},
               {"0.1.53+git20261216.542.6a9bbf3", "0.1.54", -1},
               {"0.1.53+git20261216.542.6a9bbf3", "0.1.53+git20261216.542.6a9bbf3", 0},
               {"0.1.53+git20261216.543.0000000", "0.1.53+git20261216.542.fffffff", 1},
               {"0.1.53+git20261217.1.abc", "0.1.53+git20261216.999.abc", 1},
               {"0.1.53+git20261216.99.a", "0.1.53+git20261216.100.a", -1},
               {"0.1.52+git20261216.9.a", "0.1.53", -1}};
  // Without dpkg the table is still checked against `want`; just the cross-check drops out.
  bool have_dpkg = testkit::sh("command -v dpkg").success();
  for (const auto& c : cases) {
    auto order = compare_versions(c.a, c.b);
    ASSERT_TRUE(order) << order.error().text;
    EXPECT_EQ(*order, c.want) << c.a << " " << c.b;
    if (have_dpkg) {
      EXPECT_TRUE(testkit::sh(fmt::format("dpkg --compare-versions '{}' {} '{}'", c.a,
                                          c.want < 0 ? "lt" : (c.want > 0 ? "gt" : "eq"), c.b))
                      .success())
          << "dpkg orders otherwise: " << c.a << " " << c.b;
    }
  }
  // The accepted form is narrower than Debian's: 1.2.3~rc1 is a proper Debian version yet refused
  // here.
  for (const char* bad : {"", "1.2", "1.2.3.4", "v1.2.3", "1.2.3-rc1", "1.-2.3", "1.2.3+", "1.2.3+a-b",
                          "1.2.3+a b", "1.2.3~rc1", "+1.2.3", "1.2.3 "}) {
    // False means that no order was given, not that the versions are equal. Both positions are
    // tried, since either argument may be the malformed one.
    EXPECT_FALSE(compare_versions(bad, "0.0.0")) << bad;
    EXPECT_FALSE(compare_versions("0.0.0", bad)) << bad;
  }
}

TEST(Manifest, ReadsThePlatformEntryAndNamesWhatIsWrong) {
  // With no keys passed, the reader looks for linux-x86_64 alone, as the platform error further
  // down shows.
  auto r = parse_manifest(R"({"version":"0.2.0","date":"d","notes":"n","platforms":{"linux-x86_64":
      {"url":"https://h/r.deb","size":12,"signature":"s"}}})");
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->version, "0.2.0");
  EXPECT_EQ(r->url, "https://h/r.deb");
  EXPECT_EQ(r->size, 12u);
  // Error texts are compared whole. The nested case puts kMaxJsonDepth arrays inside the outer
  // object, one level past that number, and gets the same answer as a body that is no object. A
  // negative size counts as missing. The "latest" entry is otherwise complete, so its version is
  // the sole fault.
  struct Case {
    std::string body;
    const char* error;
  } cases[] = {
      {"[]", "The update manifest is not valid: not a JSON object"},
      {R"({"version":"0.2.0","x":)" + std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']') + "}",
       "The update manifest is not valid: not a JSON object"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://h/a.deb","url":"https://h/b.deb",
       "signature":"s","size":1}}})",
       "The update manifest is not valid: \"/platforms/linux-x86_64/url\" is given more than once"},
      {R"({"platforms":{}})", "The update manifest is not valid: missing \"version\""},
      {R"({"version":"0.2.0"})", "The update manifest is not valid: missing \"platforms\""},
      {R"({"version":"0.2.0","platforms":{"darwin-aarch64":{}}})",
       "The update manifest names no release for this platform (linux-x86_64)"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u","signature":"s","size":-1}}})",
       "The update manifest is not valid: missing \"size\""},
      {R"({"version":"latest","platforms":{"linux-x86_64":{"url":"u","signature":"s","size":1}}})",
       "\"latest\" is not a version of the form major.minor.patch"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_manifest(c.body);
    ASSERT_FALSE(parsed) << c.body;
    EXPECT_EQ(parsed.error().text, c.error) << c.body;
  }
}

// A system takes its release's own entry when the manifest has one, else the
// entry for every release.
TEST(Manifest, PicksTheEntryForTheRunningRelease) {
  // The general entry stands first in the text, so a release-specific pick has to come from the
  // order of the keys.
  const std::string body = R"({"version":"0.2.0","platforms":{
      "linux-x86_64":{"url":"https://h/any.deb","size":1,"signature":"s"},
      "linux-x86_64-debian12":{"url":"https://h/bookworm.deb","size":1,"signature":"s"},
      "linux-x86_64-debian-forky":{"url":"https://h/forky.deb","size":1,"signature":"s"}}})";
  struct Case {
    OsRelease os;
    std::vector<std::string> keys;
    const char* url;
  } cases[] = {
      {{"debian", "12", "bookworm"}, {"linux-x86_64-debian12", "linux-x86_64"}, "https://h/bookworm.deb"},
      {{"debian", "13", "trixie"}, {"linux-x86_64-debian13", "linux-x86_64"}, "https://h/any.deb"},
      // Testing has a codename but no number yet.
      {{"debian", "", "forky"}, {"linux-x86_64-debian-forky", "linux-x86_64"}, "https://h/forky.deb"},
      {{}, {"linux-x86_64"}, "https://h/any.deb"},
      // Values os-release does not allow make no key.
      {{"debian", "12/../x", "a b"}, {"linux-x86_64"}, "https://h/any.deb"},
  };
  for (const auto& c : cases) {
    // Keys run from specific to general. For Debian 13 they are linux-x86_64-debian13, which the
    // body lacks, then linux-x86_64, which yields any.deb.
    EXPECT_EQ(manifest_keys(c.os), c.keys) << c.os.id << c.os.version_id;
    auto r = parse_manifest(body, manifest_keys(c.os));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->url, c.url);
  }
  // A manifest with one release's entry only offers nothing to another.
  auto none = parse_manifest(R"({"version":"0.2.0","platforms":{
      "linux-x86_64-debian12":{"url":"u","size":1,"signature":"s"}}})",
                             manifest_keys({"debian", "13", "trixie"}));
  ASSERT_FALSE(none);
  // The message lists the keys in the order they were tried.
  EXPECT_EQ(none.error().text,
            "The update manifest names no release for this platform (linux-x86_64-debian13, linux-x86_64)");
}

TEST(Manifest, ReadsOsReleaseAsTheShellWould) {
  auto dir = testkit::make_temp_dir("vx-osr");
  // Covers bare, double-quoted and single-quoted values. VERSION_ID also ends in "ID", so names
  // must match whole for `id` to come out as debian.
  std::ofstream(dir + "/os-release") << "PRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\n"
                                        "# a comment\n"
                                        "ID=debian\n"
                                        "VERSION_ID=\"13\"\n"
                                        "VERSION_CODENAME='trixie'\n"
                                        "HOME_URL=\"https://www.debian.org/\"\n";
  auto os = read_os_release(dir + "/os-release");
  EXPECT_EQ(os.id, "debian");
  EXPECT_EQ(os.version_id, "13");
  EXPECT_EQ(os.codename, "trixie");
  // An unreadable file gives empty fields, not an error; for such a system manifest_keys yields
  // just the general key, as the empty case above shows.
  auto missing = read_os_release(dir + "/none");
  EXPECT_TRUE(missing.id.empty() && missing.version_id.empty() && missing.codename.empty());
  fs::remove_all(dir);
}
