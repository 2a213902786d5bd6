#pragma once
// The terminal's commands beside the vault's, on an application with a data
// folder of its own and its vault made and unlocked.
#include <chrono>
#include <string>
#include <vector>

#include "testkit/app_data_test.hpp"
#include "util/base64.hpp"

namespace vx {
void register_vault_commands(Catalogue& c);
void register_terminal_commands(Catalogue& c);
}  // namespace vx

namespace vx::testkit {

class TerminalTest : public AppDataTest {
 protected:
  void SetUp() override {
    start(
        [](Catalogue& c) {
          register_vault_commands(c);
          register_terminal_commands(c);
        },
        "vx-term");
    init_vault();
  }
  // Closes the panes the tests use ("p", "q") before the application goes.
  void TearDown() override {
    if (h)
      for (const char* pane : {"p", "q"}) h->call_json("terminal_disconnect", {{"paneId", pane}});
    AppDataTest::TearDown();
  }
  // What the sessions showed: every "terminal://data" chunk, decoded, in order.
  static std::string data_in(const std::vector<RecordedEvent>& events) {
    std::string all;
    for (const auto& e : events) {
      if (e.name != "terminal://data") continue;
      all += base64_decode(e.payload["data"].get<std::string>()).value();
    }
    return all;
  }
  std::string shown() { return data_in(h->sink->events()); }
  // Waits until the sessions have shown `want`.
  bool wait_data(const std::string& want, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return h->sink->wait_until([&](const auto& ev) { return data_in(ev).find(want) != std::string::npos; },
                               limit);
  }
};

}  // namespace vx::testkit
