/*
 * Creates a system account through shell commands, and on destruction kills its processes before
 * deleting it.
 */
#include "account.hpp"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "testkit/testkit_host.hpp"

namespace vx::testkit {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TestAccount::TestAccount(const std::string& prefix, const std::string& home)
    : user(prefix + std::to_string(::getpid())) {
  // An account that already has this name is kept, and its password is set again below.
  must("id -u " + user + " >/dev/null 2>&1 || useradd -M -d " + home + " -s /bin/sh " + user);
  must("echo '" + user + ":" + password + "' | chpasswd");
}

TestAccount::~TestAccount() {
  kill_account_processes(user);
  // A killed process can linger briefly and userdel refuses while one remains, so it is tried up
  // to 50 times, 20 ms apart: about a second of pauses.
  for (int i = 0; i < 50 && !sh("userdel " + user).success(); ++i) std::this_thread::sleep_for(20ms);
}

void kill_account_processes(const std::string& user) {
  struct passwd* pw = ::getpwnam(user.c_str());
  if (!pw) return;
  for (auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st = {};
    if (::stat(e.path().c_str(), &st) == 0 && st.st_uid == pw->pw_uid) ::kill(std::stoi(name), SIGKILL);
  }
}

}  // namespace vx::testkit
