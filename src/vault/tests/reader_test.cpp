// An independent reader (Python with Debian's argon2 and cryptography
// modules) opens a vault this program wrote.
#include "testkit/testkit_host.hpp"
#include "vault_fixture.hpp"

using namespace vx;
using namespace vx::vaulttest;

TEST_F(VaultTest, PythonReaderOpensOurVault) {
  init();
  ok("save_connection", {{"connection", conn("r1", "c1")}, {"secret", "s3cret-pässword"}});
  ok("vault_lock");
  const std::string script = testkit::source_path("src/vault/tests/read_vault.py");
  auto res = testkit::sh("MASTER='" + std::string(kMaster) + "' /usr/bin/python3 " + script + " '" +
                         vault().string() + "' c1");
  EXPECT_TRUE(res.success()) << res.err;
  EXPECT_EQ(res.out, "s3cret-pässword\n");
}
