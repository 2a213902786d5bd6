// Texts that reach a program, a path or a socket are refused when they hold
// a NUL byte (they would be cut there and run as something else); texts
// that are data keep theirs.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testkit/testkit.hpp"

namespace vx {
void register_all_commands(Catalogue& c);
}

using namespace vx;
using namespace std::string_literals;

namespace {
const std::string kRefused = "invalid value: a string with a NUL byte, expected a string without NUL bytes";
}

TEST(NulBytes, RefusedWhereTheyWouldCutATextShort) {
  testkit::Harness h(register_all_commands);
  const std::string host = "127.0.0.1\0-f"s;
  struct {
    const char* cmd;
    Json args;
    const char* key;
  } cases[] = {
      {"ping_check", Json{{"host", host}}, "host"},
      {"start_ping", Json{{"options", {{"host", host}}}}, "options"},
      {"start_traceroute", Json{{"options", {{"host", host}}}}, "options"},
      {"start_mtr", Json{{"target", host}}, "target"},
      {"dns_lookup", Json{{"host", "localhost\0.evil"s}, {"record", "A"}}, "host"},
      {"tls_inspect", Json{{"host", host}, {"port", 443}}, "host"},
      {"snmp_get", Json{{"host", host}, {"community", "public"}, {"oids", Json::array()}}, "host"},
      {"snmp_walk", Json{{"host", "127.0.0.1"}, {"community", "pub\0lic"s}, {"oid", "1.3"}}, "community"},
      {"port_scan", Json{{"target", host}, {"ports", Json::array({22})}}, "target"},
      {"subnet_sweep", Json{{"cidr", "127.0.0.0/30\0x"s}}, "cidr"},
      {"whois_lookup", Json{{"query", "127.0.0.1\0\r\nhelp"s}}, "query"},
      {"tftp_start", Json{{"dir", "/tmp\0/etc"s}, {"port", 0}, {"writable", false}}, "dir"},
      {"export_vault", Json{{"dest", "/tmp/out.db\0.txt"s}}, "dest"},
      {"import_vault", Json{{"src", "/tmp/in.db\0"s}}, "src"},
      {"save_text_file", Json{{"filename", "report\0.md"s}, {"contents", "x"}}, "filename"},
      {"wake_on_lan", Json{{"mac", "00:11:22:33:44:55\0"s}}, "mac"},
      {"run_ssh_backup", Json{{"connectionId", "c1"}, {"command", "show run\0; reload"s}}, "command"},
      {"terminal_connect_serial", Json{{"paneId", "p"}, {"path", "/dev/ttyS0\0"s}}, "path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    Answer a = h.call_json(c.cmd, c.args);
    EXPECT_EQ(a.error, fmt::format("invalid args `{}` for command `{}`: {}", c.key, c.cmd, kRefused));
  }
}

TEST(NulBytes, DataKeepsThem) {
  testkit::Harness h(register_all_commands);
  // Keystrokes and file contents may hold NUL bytes: whatever these calls
  // answer, it is not a refusal of the byte.
  for (auto [cmd, args] : {std::pair{"terminal_write", Json{{"paneId", "p"}, {"data", "\0\x03"s}}},
                           std::pair{"save_text_file", Json{{"filename", "a.bin"}, {"contents", "a\0b"s}}}}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(h.call_json(cmd, args).error.find("NUL"), std::string::npos);
  }
}
