// The count of typed keys still on their way to the page stays true: past
// the window's patience, past any number of keys, for keys sharing a time
// stamp, across documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_ledger.hpp"

using vx::shell::InputKind;
using vx::shell::KeyLedger;

namespace {

// One step: 's' a fresh press sent, 'b' a press WebKit hands back unhandled (not counted again),
// a number the page's running count reported, 'n' a new document. Then the keys expected on their way.
struct Step {
  std::string what;
  unsigned on_way;
};

void run(KeyLedger& l, const std::string& what) {
  if (what == "s")
    l.sent();
  else if (what == "b")
    ;  // the same press coming back: the ledger never hears of it
  else if (what == "n")
    l.new_document();
  else
    l.page_handled(std::stoull(what));
}

}  // namespace

TEST(KeyLedger, CountsStayTrue) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  std::vector<Case> cases = {
      {"reports in order", {{"s", 1}, {"s", 2}, {"s", 3}, {"1", 2}, {"2", 1}, {"3", 0}}},
      // The window gave up waiting after its bound; the page's late word is for the old keys, not the new
      // one.
      {"late past the bound",
       {{"s", 1}, {"s", 2}, {"s", 3}, {"s", 4}, {"1", 3}, {"2", 2}, {"3", 1}, {"4", 0}}},
      {"a report never counts twice", {{"s", 1}, {"s", 2}, {"1", 1}, {"1", 1}, {"2", 0}, {"2", 0}}},
      {"an older report after a newer one", {{"s", 1}, {"s", 2}, {"2", 0}, {"1", 0}, {"s", 1}}},
      {"keys handed back are the same keys", {{"s", 1}, {"b", 1}, {"s", 2}, {"b", 2}, {"1", 1}, {"2", 0}}},
      {"a page that counted more than it was sent credits no later key",
       {{"s", 1}, {"5", 0}, {"s", 1}, {"5", 1}, {"6", 0}}},
      {"a new document starts from nothing", {{"s", 1}, {"s", 2}, {"n", 0}, {"s", 1}, {"1", 0}}},
  };
  // Seventy keys typed in one burst, many sharing a time stamp, some handed back, each reported.
  Case burst{"seventy keys", {}};
  for (unsigned i = 1; i <= 70; ++i) {
    burst.steps.push_back({"s", i});
    if (i % 3 == 0) burst.steps.push_back({"b", i});
  }
  for (unsigned i = 1; i <= 70; ++i) burst.steps.push_back({std::to_string(i), 70 - i});
  cases.push_back(burst);

  for (const auto& c : cases) {
    KeyLedger l;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      run(l, c.steps[i].what);
      EXPECT_EQ(l.outstanding(), c.steps[i].on_way)
          << c.name << ", step " << i << " (" << c.steps[i].what << ")";
      EXPECT_EQ(l.on_their_way(), c.steps[i].on_way > 0) << c.name << ", step " << i;
    }
  }
}

TEST(KeyLedger, EveryInputThatActsWaitsForKeys) {
  struct {
    InputKind kind;
    bool waits;
  } rows[] = {
      {InputKind::button, true}, {InputKind::touch, true},   {InputKind::touchpad_gesture, true},
      {InputKind::scroll, true}, {InputKind::motion, false}, {InputKind::crossing, false},
      {InputKind::key, false},   {InputKind::other, false},
  };
  for (const auto& r : rows) EXPECT_EQ(vx::shell::acts(r.kind), r.waits) << static_cast<int>(r.kind);
}

// A key a question saw pressed goes nowhere after it until its release is
// seen, however the focus comes and goes; one let go in another window is
// freed by the keyboard's state when the window has the keys again.
TEST(SpentKeys, StaySpentUntilTheirReleaseIsSeen) {
  using vx::shell::SpentKeys;
  using Down = std::optional<std::vector<std::uint16_t>>;
  // Steps: 'p' press, 'r' release, 'f' focus back with the keys the keyboard holds (nullopt: unknown);
  // then whether that key event was swallowed.
  struct Step {
    char what;
    std::uint16_t key;
    Down down;
    bool swallowed;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::uint16_t ret = 36, esc = 9, a = 38;
  const std::vector<Case> cases = {
      {"held through the focus coming back: repeats and release swallowed, the next press free",
       {{'f', 0, Down{{ret}}, false},
        {'p', ret, {}, true},
        {'p', ret, {}, true},
        {'r', ret, {}, true},
        {'p', ret, {}, false},
        {'r', ret, {}, false}}},
      {"released late, after the focus came back with no word of the keyboard",
       {{'f', 0, std::nullopt, false}, {'r', ret, {}, true}, {'p', ret, {}, false}}},
      {"let go in another window: freed when the focus comes back",
       {{'f', 0, Down{{a}}, false}, {'p', ret, {}, false}, {'r', ret, {}, false}}},
      {"other keys pass throughout",
       {{'p', a, {}, false}, {'r', a, {}, false}, {'p', esc, {}, false}, {'p', ret, {}, true}}},
  };
  for (const auto& c : cases) {
    SpentKeys spent;
    spent.spend(ret);
    for (const auto& s : c.steps) {
      if (s.what == 'f') {
        spent.keep_only(s.down);
        continue;
      }
      EXPECT_EQ(spent.swallow(s.key, s.what == 'p'), s.swallowed) << c.name << ": " << s.what << " " << s.key;
    }
  }
}
