#pragma once
// A local login account made for one test process, removed again at the end
// together with whatever it still runs.
#include <string>

namespace vx::testkit {

class TestAccount {
 public:
  // `prefix` and the process id make the name; `home` is its home directory.
  TestAccount(const std::string& prefix, const std::string& home);
  ~TestAccount();
  TestAccount(const TestAccount&) = delete;
  TestAccount& operator=(const TestAccount&) = delete;

  std::string user, password = "Vx-test-pw-1";
};

// Ends what the account still runs (shells the sessions left), one process
// at a time, so the account can be removed.
void kill_account_processes(const std::string& user);

}  // namespace vx::testkit
