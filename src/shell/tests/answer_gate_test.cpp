// The window's questions follow the page's answer rule: the one table of
// cases both are held to.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "answer_gate.hpp"
#include "util/json.hpp"

using vx::shell::AnswerGate;
using vx::shell::KeyKind;

namespace {

vx::Json rule() {
  std::ifstream in(VX_ANSWER_RULE_FILE);
  std::stringstream text;
  text << in.rdbuf();
  return vx::Json::parse(text.str());
}

std::uint32_t key_id(const std::string& name) {
  static std::map<std::string, std::uint32_t> ids;
  return ids.emplace(name, static_cast<std::uint32_t>(ids.size() + 1)).first->second;
}

KeyKind kind(const std::string& k) {
  return k == "move"   ? KeyKind::move
         : k == "hold" ? KeyKind::hold
         : k == "safe" ? KeyKind::safe
                       : KeyKind::answer;
}

}  // namespace

TEST(AnswerGate, FollowsTheSharedTable) {
  vx::Json r = rule();
  ASSERT_EQ(r["waitMs"].get<std::int64_t>(), vx::shell::kAnswerWaitMs);
  ASSERT_FALSE(r["cases"].empty());
  for (const auto& c : r["cases"]) {
    std::vector<std::uint32_t> before;
    for (const auto& k : c["before"]) before.push_back(key_id(k.get<std::string>()));
    const std::int64_t shown = 5'000'000;  // an arbitrary monotonic reading
    std::optional<std::int64_t> last;
    if (c.contains("lastPress")) last = shown + c["lastPress"].get<std::int64_t>();
    AnswerGate gate(shown, before, last);
    if (c.contains("shownLate")) gate.shown(shown + c["shownLate"].get<std::int64_t>());
    gate.made_available(shown + (c.contains("availableAt") ? c["availableAt"].get<std::int64_t>()
                                                           : vx::shell::kAnswerWaitMs));
    for (const auto& e : c["keys"]) {
      auto at = e[0].get<std::int64_t>();
      auto what = e[1].get<std::string>();
      if (what == "aside") {  // answers nothing: there is no answer to compare
        gate.aside(kind(e[3].get<std::string>()), shown + at);
        continue;
      }
      auto key = key_id(e[2].get<std::string>());
      bool want = e[4].get<bool>();
      bool got = what == "press"   ? gate.press(key, kind(e[3].get<std::string>()), shown + at)
                 : what == "click" ? gate.click(shown + at)
                                   : gate.release(key);
      EXPECT_EQ(got, want) << c["name"].get<std::string>() << ": " << what << " " << e[2].get<std::string>()
                           << " at " << at;
    }
  }
}

// An event's time from its display stamp: milliseconds wrapping at 32 bits,
// on the monotonic clock; what cannot be that is taken as now.
TEST(EventTime, FromTheDisplayStamp) {
  struct Case {
    std::int64_t now;
    std::uint32_t stamp;
    std::int64_t want;
  };
  const std::int64_t wrap = std::int64_t{1} << 32;
  for (auto [now, stamp, want] : std::vector<Case>{
           {5'000'000, 4'999'700, 4'999'700},     // made 300 ms ago
           {5'000'000, 5'000'000, 5'000'000},     // just now
           {wrap + 100, 0xFFFFFF9C, wrap - 100},  // 200 ms ago, across the wrap
           {5'000'000, 5'000'010, 5'000'000},     // ahead of now: now
           {5'000'000, 4'000'000, 5'000'000},     // older than any event on its way: now
           {5'000'000, 0, 5'000'000},             // no stamp: now
       })
    EXPECT_EQ(vx::shell::event_time_ms(now, stamp), want) << now << " " << stamp;
}
