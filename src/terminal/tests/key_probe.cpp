// Reads a private key file without its passphrase, as a login does, and
// prints the answer a session would show.
#include <fstream>
#include <iostream>
#include <iterator>

#include "terminal/ssh_client.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream f(argv[1], std::ios::binary);
  vx::VaultConnection conn;
  conn.auth_kind = "key";
  conn.secret = vx::SecretText(std::string(std::istreambuf_iterator<char>(f), {}));
  auto r = vx::ssh_authenticate(nullptr, conn, false);
  std::cout << (r.error().kind == vx::kAuthKeyUnreadable ? r.error().text : "decoded") << std::flush;
  return 0;
}
