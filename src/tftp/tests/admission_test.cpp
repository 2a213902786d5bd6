#include "tftp/admission.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tftp/transfer.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

const auto kNow = TftpClock::time_point{} + 1000s;

// A place as the table gives it: from which address, its state, and how
// long ago its first block went out and its client was last heard.
struct Held {
  const char* address;
  bool answered = false;
  bool resent = false;
  bool finished = false;
  std::chrono::milliseconds sent_ago{-1};  // -1: its first block is still being read
  std::chrono::milliseconds heard_ago{0};
};

// Addresses "f*" flood: they asked 40 times in the last second.
TftpAskers askers_for(const std::vector<Held>& held, const char* newcomer) {
  TftpAskers a(16);
  auto ask = [&](std::string_view address) {
    // Addresses "r*" are regulars: they asked first ten seconds ago.
    if (address.starts_with("r")) a.asked(address, kNow - 10s);
    // Addresses "q*" fetch file after file as fast: each one answered.
    int times = address.starts_with("f") || address.starts_with("q") ? 40 : 1;
    for (int i = 0; i < times; ++i) {
      a.asked(address, kNow - 1s + i * 20ms);
      if (address.starts_with("q")) a.answered(address, kNow - 1s + i * 20ms + 10ms);
    }
  };
  for (const auto& h : held) ask(h.address);
  ask(newcomer);
  return a;
}

struct Case {
  const char* what;
  std::vector<Held> held;
  const char* newcomer;  // a request from this address, or...
  int answering = -1;    // ...the first answer of this place
  const char* refusal = nullptr;
  std::vector<std::pair<std::size_t, const char*>> cuts;
};

}  // namespace

TEST(TftpAdmission, Table) {
  const TftpBounds bounds{2, 2, 2, 1000ms};
  const Held answered_a{"a", true, false, false, 10s, 10s};     // silent 10 s: within its retransmits
  const Held answered_flood{"f1", true, false, false, 5s, 5s};  // answered once, then silent
  const Held waiting_flood{"f2", false, false, false, 10ms};
  const Held waiting_fresh{"c", false, false, false, 10ms};
  const Held waiting_slow{"d", false, false, false, 500ms};  // past an eighth of a round trip
  const Held waiting_late{"e", false, false, false, 1500ms};
  const Held waiting_resent{"g", false, true, false, 3s};
  const Held finished{"h", true, false, true, 20s, 2s};
  const Case cases[] = {
      {"room for all", {answered_a}, "b", -1, nullptr, {}},
      {"an address at its share gives up its own waiting transfer",
       {{"b", true, false, false, 1s, 1s}, {"b", false, false, false, 10ms}},
       "b",
       -1,
       nullptr,
       {{1, kTftpTooManyFromAddress}}},
      {"an address whose share has answered is told why",
       {{"b", true, false, false, 1s, 1s}, {"b", true, false, false, 1s, 1s}},
       "b",
       -1,
       kTftpTooManyFromAddress,
       {}},
      {"a finished transfer counts in no share",
       {{"b", true, false, false, 1s, 1s}, finished},
       "h",
       -1,
       nullptr,
       {}},
      {"clients silent within their retransmits keep every answered place: a client waits in line",
       {answered_a, {"b", true, false, false, 14s, 14s}},
       "c",
       -1,
       nullptr,
       {}},
      {"a flood's answered place will make room: the request waits",
       {answered_a, answered_flood},
       "c",
       -1,
       nullptr,
       {}},
      {"a flood's source asking finds no client's place to take",
       {answered_a, {"b", true, false, false, 1s, 1s}},
       "f3",
       -1,
       kTftpBusy,
       {}},
      {"a client fetching file after file is no flood's source: it waits in line",
       {{"f1", true, false, false, 5s, 200ms}, {"f3", true, false, false, 5s, 200ms}},
       "q1",
       -1,
       nullptr,
       {}},
      {"and its answer takes a flood's answered place at once",
       {{"f1", true, false, false, 5s, 200ms}, answered_a, {"q1", false, false, false, 10ms}},
       nullptr,
       2,
       nullptr,
       {{0, kTftpBusy}}},
      {"a client's first answer takes a flood's answered place",
       {answered_a, answered_flood, waiting_fresh},
       nullptr,
       2,
       nullptr,
       {{1, kTftpBusy}}},
      {"a finished place goes first",
       {answered_flood, finished, waiting_fresh},
       nullptr,
       2,
       nullptr,
       {{1, kTftpBusy}}},
      {"a client's first answer never takes a client's place",
       {answered_a, {"b", true, false, false, 14s, 14s}, waiting_fresh},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"a flood's answer takes a flood's place silent a round trip",
       {answered_a, answered_flood, waiting_flood},
       nullptr,
       2,
       nullptr,
       {{1, kTftpBusy}}},
      {"a flood's answer leaves a flood's place heard within a round trip",
       {answered_a, {"f1", true, false, false, 5s, 200ms}, waiting_flood},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"a client takes a flood's place in the line, however new",
       {answered_a, waiting_fresh, waiting_flood},
       "b",
       -1,
       nullptr,
       {{2, kTftpBusy}}},
      {"the line full of clients just asking",
       {answered_a, waiting_fresh, {"d", false, false, false, -1ms}},
       "b",
       -1,
       kTftpBusy,
       {}},
      {"a client's waiting transfer keeps its place through its retransmits",
       {waiting_slow, waiting_resent},
       "b",
       -1,
       kTftpBusy,
       {}},
      {"and however long it waits", {waiting_late, waiting_slow}, "b", -1, kTftpBusy, {}},
      {"a flood's source never takes a client's place in the line",
       {waiting_resent, waiting_late},
       "f3",
       -1,
       kTftpBusy,
       {}},
      {"a regular takes the place of an address that appeared with the line full",
       {waiting_fresh, waiting_late},
       "r1",
       -1,
       nullptr,
       {{0, kTftpBusy}}},
      {"but not a regular's",
       {{"r2", false, false, false, 1500ms}, waiting_late},
       "r1",
       -1,
       nullptr,
       {{1, kTftpBusy}}},
      {"a flood's source takes its like's resent place",
       {waiting_fresh, {"f2", false, true, false, 50ms}},
       "f3",
       -1,
       nullptr,
       {{1, kTftpBusy}}},
      {"a flood's source takes its like's place once it had a chance",
       {waiting_fresh, {"f2", false, false, false, 300ms}},
       "f3",
       -1,
       nullptr,
       {{1, kTftpBusy}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TftpPlace> places;
    for (const auto& h : c.held) {
      TftpPlace p;
      p.address = h.address;
      p.answered = h.answered;
      p.resent = h.resent;
      p.finished = h.finished;
      if (h.sent_ago >= 0ms) p.first_sent = kNow - h.sent_ago;
      p.last_heard = kNow - h.heard_ago;
      places.push_back(p);
    }
    std::vector<const TftpPlace*> held;
    for (const auto& p : places) held.push_back(&p);
    const char* asking = c.newcomer ? c.newcomer : c.held[static_cast<std::size_t>(c.answering)].address;
    auto askers = askers_for(c.held, asking);
    auto v = c.newcomer
                 ? tftp_admit_request(held, c.newcomer, askers, bounds, kNow)
                 : tftp_admit_answer(held, static_cast<std::size_t>(c.answering), askers, bounds, kNow);
    EXPECT_EQ(v.ok, c.refusal == nullptr);
    EXPECT_EQ(std::string(v.refusal ? v.refusal : ""), std::string(c.refusal ? c.refusal : ""));
    std::vector<std::pair<std::size_t, std::string>> got, want;
    for (const auto& cut : v.cuts) got.emplace_back(cut.index, cut.told);
    for (const auto& [i, told] : c.cuts) want.emplace_back(i, told);
    EXPECT_EQ(got, want);
  }
}

TEST(TftpAdmission, AnAddressFloodsWhileItAsksFarMoreThanAClient) {
  TftpAskers a(16);
  // A host that starts its share of transfers at once, and asks again on
  // its time-out, is a client.
  for (int i = 0; i < 8; ++i) a.asked("client", kNow);
  a.asked("client", kNow + 5s);
  EXPECT_FALSE(a.noisy("client", kNow + 5s));
  // So is one that fetches file after file as fast as a flood asks, each
  // answered.
  for (int i = 0; i < 36; ++i) {
    a.asked("fetcher", kNow + i * 80ms);
    a.answered("fetcher", kNow + i * 80ms + 40ms);
  }
  EXPECT_FALSE(a.noisy("fetcher", kNow + 3s));
  // Twelve a second, as 2,500 a second from 200 addresses.
  for (int i = 0; i < 36; ++i) a.asked("flood", kNow + i * 80ms);
  EXPECT_TRUE(a.noisy("flood", kNow + 3s));
  // Once it stops, it is a client again within seconds.
  EXPECT_FALSE(a.noisy("flood", kNow + 13s));
  // Addresses without end cost a bounded table, and a flood's sources
  // outlast those that asked once.
  for (int i = 0; i < 40; ++i) a.asked("flood", kNow + 20s);
  for (int i = 0; i < 3 * static_cast<int>(TftpAskers::kMostAddresses); ++i)
    a.asked("forged" + std::to_string(i), kNow + 20s);
  EXPECT_EQ(a.count("forged0", kNow + 20s), 0);
  EXPECT_TRUE(a.noisy("flood", kNow + 20s));
}
