#include "tftp/admission.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "tftp/transfer.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

const auto kNow = TftpClock::time_point{} + 1000s;

// A place as the table gives it: from which address, its state, how long
// ago its request came and its client was last heard.
struct Held {
  const char* address;
  bool answered = false;
  bool finished = false;
  std::chrono::milliseconds asked_ago{0};
  std::chrono::milliseconds heard_ago{0};
};

// How often each address asked lately, as the table's floods do: "f*" ask
// 40 times in the last second and finish nothing (forged, or answering
// block 1 once); "q*" fetch file after file as fast, finishing each; "m*"
// asked for five transfers at once, as a client running its share and
// asking one of them again; every other address asks once.
TftpAskers askers_for(const std::vector<Held>& held, const char* newcomer) {
  TftpAskers a;
  auto ask = [&](std::string_view address) {
    bool fast = address.starts_with("f") || address.starts_with("q");
    for (int i = 0; i < (fast ? 40 : address.starts_with("m") ? 5 : 1); ++i) {
      a.asked(address, kNow - 1s + i * 20ms);
      if (address.starts_with("q")) a.completed(address, kNow - 1s + i * 20ms + 10ms);
    }
  };
  std::set<std::string_view> addresses{newcomer};
  for (const auto& h : held) addresses.insert(h.address);
  for (auto address : addresses) ask(address);
  return a;
}

struct Case {
  const char* what;
  std::vector<Held> held;
  const char* newcomer;  // a request from this address, or...
  int answering = -1;    // ...the first answer of this place
  const char* refusal = nullptr;
  std::vector<std::pair<std::size_t, const char*>> cuts;  // told nullptr: silently
};

}  // namespace

// Two answered places, three waiting, two per address; a place stalls
// after 3 s of silence. Admission sees what the server gives it: for a
// request, the address's own places, the count waiting and the oldest of
// them; for an answer, the answered places.
TEST(TftpAdmission, Table) {
  const TftpBounds bounds{2, 3, 2, 3000ms, 16};
  const Held client_a{"a", true, false, 10s, 100ms};  // making progress
  const Held stalled_a{"a", true, false, 10s, 4s};
  const Held flood_fresh{"f1", true, false, 200ms, 100ms};  // answered block 1 just now
  const Held flood_stalled{"f2", true, false, 5s, 4s};
  const Held finished{"h", true, true, 20s, 2s};
  auto waiting = [](const char* a, std::chrono::milliseconds ago) { return Held{a, false, false, ago, ago}; };
  const Case cases[] = {
      // The waiting line.
      {"room for all", {client_a}, "b", -1, nullptr, {}},
      {"an address at its share gives up its own oldest waiting transfer, and its client is told",
       {waiting("b", 2s), {"b", true, false, 3s, 10ms}, waiting("b", 1s)},
       "b",
       -1,
       nullptr,
       {{0, kTftpTooManyFromAddress}}},
      {"an address whose share has answered is told why",
       {{"b", true, false, 1s, 1s}, {"b", true, false, 1s, 1s}},
       "b",
       -1,
       kTftpTooManyFromAddress,
       {}},
      {"a finished transfer counts in no share",
       {{"b", true, false, 1s, 1s}, finished},
       "h",
       -1,
       nullptr,
       {}},
      {"addresses that each ask once turn the full line over, oldest first, silently",
       {waiting("f1", 300ms), waiting("f2", 500ms), waiting("f3", 100ms)},
       "c",
       -1,
       nullptr,
       {{1, nullptr}}},
      {"whoever asks",
       {waiting("c", 900ms), waiting("f1", 100ms), waiting("d", 50ms)},
       "q1",
       -1,
       nullptr,
       {{0, nullptr}}},
      {"an address at its share in a full line gives up its own, and only that",
       {waiting("c", 900ms), waiting("b", 100ms), waiting("b", 50ms)},
       "b",
       -1,
       nullptr,
       {{1, kTftpTooManyFromAddress}}},
      {"an address that asks far more than it finishes is told at once, with room for it",
       {client_a},
       "f1",
       -1,
       kTftpBusy,
       {}},
      {"one that fetches file after file as fast is served", {client_a}, "q1", -1, nullptr, {}},
      {"answered places are not in the line",
       {client_a, flood_fresh, waiting("c", 100ms)},
       "d",
       -1,
       nullptr,
       {}},
      // First answers.
      {"a free answered place", {client_a, waiting("c", 100ms)}, nullptr, 1, nullptr, {}},
      {"a finished place goes first",
       {flood_fresh, finished, waiting("c", 10ms)},
       nullptr,
       2,
       nullptr,
       {{1, kTftpBusy}}},
      {"a client takes the place of a source that asks far more, silent or not",
       {client_a, flood_fresh, waiting("c", 10ms)},
       nullptr,
       2,
       nullptr,
       {{1, kTftpBusy}}},
      {"the one silent longest",
       {flood_fresh, flood_stalled, waiting("c", 10ms)},
       nullptr,
       2,
       nullptr,
       {{1, kTftpBusy}}},
      {"a client fetching file after file as fast is not such a source",
       {{"q1", true, false, 1s, 100ms}, client_a, waiting("c", 10ms)},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"nor one that asked for its share of transfers at once, and once more",
       {{"m1", true, false, 1s, 2s}, client_a, waiting("c", 10ms)},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"a client never takes a client's place making progress",
       {client_a, {"b", true, false, 10s, 2s}, waiting("c", 10ms)},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"but takes one that stalled, once it has waited as long itself",
       {client_a, {"b", true, false, 10s, 4s}, waiting("c", 4s)},
       nullptr,
       2,
       nullptr,
       {{1, kTftpBusy}}},
      {"a newcomer whose answer came the moment it asked does not: silence may be a lost packet",
       {client_a, {"b", true, false, 10s, 4s}, waiting("c", 10ms)},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"so a source that has just begun, every place taken by its fresh transfers, never takes a "
       "client's place that lost a packet",
       {stalled_a, {"n1", true, false, 100ms, 50ms}, waiting("n2", 60ms)},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"a source never takes a client's place, stalled or not",
       {stalled_a, {"b", true, false, 10s, 5s}, waiting("f3", 10ms)},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"sources alike share what stalls: not a place heard lately",
       {flood_fresh, {"f2", true, false, 1s, 1s}, waiting("f3", 10ms)},
       nullptr,
       2,
       kTftpBusy,
       {}},
      {"but a place stalled, to one that has waited as long",
       {flood_fresh, flood_stalled, waiting("f3", 3s)},
       nullptr,
       2,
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
      p.finished = h.finished;
      p.arrived = kNow - h.asked_ago;
      p.first_sent = p.arrived;
      p.last_heard = kNow - h.heard_ago;
      places.push_back(p);
    }
    const char* asking = c.newcomer ? c.newcomer : c.held[static_cast<std::size_t>(c.answering)].address;
    auto askers = askers_for(c.held, asking);
    TftpVerdict v;
    if (c.newcomer) {
      TftpHeld own;
      std::size_t waiting = 0;
      const TftpPlace* oldest = nullptr;
      for (const auto& p : places) {
        if (p.address == c.newcomer) own.push_back(&p);
        if (p.answered) continue;
        ++waiting;
        if (!oldest || p.arrived < oldest->arrived) oldest = &p;
      }
      v = tftp_admit_request(own, waiting, oldest, askers.count(c.newcomer, kNow), bounds);
    } else {
      TftpHeld answered;
      for (const auto& p : places)
        if (p.answered) answered.push_back(&p);
      v = tftp_admit_answer(answered, places[static_cast<std::size_t>(c.answering)], askers, bounds, kNow);
    }
    EXPECT_EQ(v.ok, c.refusal == nullptr);
    EXPECT_EQ(std::string(v.refusal ? v.refusal : ""), std::string(c.refusal ? c.refusal : ""));
    std::vector<std::pair<std::size_t, std::string>> got, want;
    for (const auto& cut : v.cuts)
      got.emplace_back(static_cast<std::size_t>(cut.place - places.data()), cut.told ? cut.told : "(silent)");
    for (const auto& [i, told] : c.cuts) want.emplace_back(i, told ? told : "(silent)");
    EXPECT_EQ(got, want);
  }
}

namespace {

// One simulated second after another of a flood against the admission
// functions as the service calls them: the flood's requests, its answers,
// and a real client asking every 3 s whose transfer of two blocks takes a
// round trip per block. Returns how many of the client's tries were served.
struct Flood {
  const char* what;
  int addresses;
  double per_second;  // requests from all of them
  bool answers_once;  // each acknowledges block 1, then falls silent
};

int client_served(const Flood& f, std::chrono::milliseconds rtt, int tries) {
  struct Place {
    std::string address;
    TftpPlace p;
    bool client = false;
    int acks = 0;
    TftpClock::time_point due{};  // its next answer, for the client
  };
  // The line as at 1,024 descriptors, scaled by eight with the rates of
  // sources that never answer: a request waits as long in it.
  const TftpBounds bounds{192, kTftpMostWaiting / 8, 4, 3000ms, 16};
  const auto life = 15s;  // the retransmit schedule of a silent transfer
  TftpAskers askers;
  std::list<Place> places;
  auto apply = [&](const TftpVerdict& v) {
    for (const auto& c : v.cuts) static_cast<Place*>(const_cast<void*>(c.place->owner))->address.clear();
    places.remove_if([](const Place& p) { return p.address.empty(); });
  };
  auto ask = [&](const std::string& address, bool client, TftpClock::time_point now) {
    askers.asked(address, now);
    TftpHeld own;
    std::size_t waiting = 0;
    const TftpPlace* oldest = nullptr;
    for (auto& p : places) {
      p.p.address = p.address;
      p.p.owner = &p;
      if (p.address == address) own.push_back(&p.p);
      if (p.p.answered) continue;
      ++waiting;
      if (!oldest) oldest = &p.p;  // in order of arrival
    }
    auto v = tftp_admit_request(own, waiting, oldest, askers.count(address, now), bounds);
    if (!v.ok) return;
    apply(v);
    Place p{address, {}, client, 0, now + rtt};
    p.p.arrived = p.p.first_sent = p.p.last_heard = now;
    places.push_back(p);
  };
  auto answer = [&](Place& p, TftpClock::time_point now) {
    if (p.p.answered) {
      p.p.last_heard = now;
      return true;
    }
    TftpHeld answered;
    for (auto& q : places) {
      q.p.address = q.address;
      q.p.owner = &q;
      if (q.p.answered) answered.push_back(&q.p);
    }
    auto v = tftp_admit_answer(answered, p.p, askers, bounds, now);
    if (!v.ok) return false;
    apply(v);
    p.p.answered = true;
    p.p.last_heard = now;
    return true;
  };
  int served = 0, asked = 0;
  const auto step = 5ms;
  double owed = 0;
  std::size_t next = 0;
  auto start = kNow;
  for (auto now = start;
       asked < tries || std::ranges::any_of(places, [](auto& p) { return p.client; }); now += step) {
    owed += f.per_second * std::chrono::duration<double>(step).count();
    for (; owed >= 1; owed -= 1) {
      std::string a = "f" + std::to_string(next++ % static_cast<std::size_t>(f.addresses));
      ask(a, false, now);
      // Its answer comes at once: the flood is near.
      if (f.answers_once && !places.empty() && places.back().address == a && !places.back().client)
        answer(places.back(), now);
    }
    if (asked < tries && now >= start + 3s * (asked + 1)) {
      ++asked;
      ask("client", true, now);
    }
    for (auto& p : places) {
      if (!p.client || now < p.due) continue;
      if (answer(p, now) && ++p.acks == 2) {
        ++served;
        askers.completed("client", now);
        p.address.clear();
      } else {
        p.due = now + rtt;
      }
    }
    places.remove_if([&](const Place& p) { return p.address.empty() || (now - p.p.last_heard > life); });
    for (auto& p : places)
      if (p.client && now - p.p.arrived > 10s) p.address.clear();  // past what the client waits
  }
  return served;
}

}  // namespace

// The floods of a hostile LAN against the admission functions, at the
// places of a 1,024-descriptor server: a client asking every 3 s is served
// every time, on loopback and over a 150 ms link.
TEST(TftpAdmission, AClientIsServedUnderEachFlood) {
  const Flood floods[] = {
      {"forged addresses each asking once, 2,500 a second", 1 << 30, 2500 / 8.0, false},
      {"200 addresses acknowledging block 1 once, 1,333 a second", 200, 1333, true},
      {"100 addresses asking a little each, 40 a second", 100, 40 / 8.0, false},
      {"20 addresses at the same rate", 20, 40 / 8.0, false},
  };
  for (const auto& f : floods) {
    for (auto rtt : {1ms, 300ms}) {
      SCOPED_TRACE(::testing::Message() << f.what << ", round trip " << rtt.count() << " ms");
      EXPECT_EQ(client_served(f, rtt, 10), 10);
    }
  }
}

// Requests given up unanswered are kept in fixed bounds, each until its
// time and for one revival, oldest out first.
TEST(TftpAdmission, DroppedRequestsAreRememberedWithinBounds) {
  TftpDropped d;
  auto entry = [](std::string name, std::chrono::seconds lasts) {
    TftpDropped::Entry e;
    e.filename = std::move(name);
    e.stamp.size = 3000;
    e.arrived = kNow;
    e.until = kNow + lasts;
    return e;
  };
  d.remember(1, entry("a.bin", 30s));
  d.remember(2, entry("b.bin", 5s));
  ASSERT_TRUE(d.find(1, kNow + 29s));
  EXPECT_EQ(d.find(1, kNow)->filename, "a.bin");
  EXPECT_EQ(d.find(1, kNow)->stamp.size, 3000u);
  // Once only.
  EXPECT_EQ(d.take(1).filename, "a.bin");
  EXPECT_FALSE(d.find(1, kNow));
  // Past its time it is gone.
  EXPECT_FALSE(d.find(2, kNow + 5s));
  EXPECT_EQ(d.size(), 0u);
  // The same peer asks again: what it asked before is replaced, or forgotten.
  d.remember(3, entry("old.bin", 30s));
  d.remember(3, entry("new.bin", 30s));
  EXPECT_EQ(d.find(3, kNow)->filename, "new.bin");
  d.forget(3);
  EXPECT_FALSE(d.find(3, kNow));
  // A flood of them keeps the newest, never more than the bound.
  const auto most = static_cast<std::uint64_t>(TftpDropped::kMostEntries);
  for (std::uint64_t peer = 100; peer < 100 + 2 * most + 7; ++peer) d.remember(peer, entry("f.bin", 30s));
  EXPECT_EQ(d.size(), TftpDropped::kMostEntries);
  EXPECT_FALSE(d.find(100 + most + 6, kNow));
  EXPECT_TRUE(d.find(100 + most + 7, kNow));
  EXPECT_TRUE(d.find(100 + 2 * most + 6, kNow));
  // Names count too: long ones leave room for fewer.
  TftpDropped named;
  const std::string long_name(1000, 'x');
  const std::size_t fit = TftpDropped::kMostNameBytes / long_name.size();
  for (std::uint64_t peer = 0; peer < fit + 10; ++peer) named.remember(peer, entry(long_name, 30s));
  EXPECT_EQ(named.size(), fit);
  EXPECT_FALSE(named.find(9, kNow));
  EXPECT_TRUE(named.find(10, kNow));
}

TEST(TftpAdmission, AnAddressCountsWhatItAskedAndDidNotFinish) {
  TftpAskers a;
  // A host that fetches file after file, each finished, stays quiet.
  for (int i = 0; i < 36; ++i) {
    a.asked("fetcher", kNow + i * 80ms);
    a.completed("fetcher", kNow + i * 80ms + 40ms);
  }
  EXPECT_LT(a.count("fetcher", kNow + 3s), 1.0);
  // Twelve a second never finished: far above a client's.
  for (int i = 0; i < 36; ++i) a.asked("flood", kNow + i * 80ms);
  EXPECT_GT(a.count("flood", kNow + 3s), 10 * kTftpClearlyQuieter);
  // Once it stops, it is like a client within seconds.
  EXPECT_LT(a.count("flood", kNow + 20s), 1.0);
  // Addresses without end cost a bounded table, and a flood's sources
  // outlast those that asked once.
  for (int i = 0; i < 40; ++i) a.asked("flood", kNow + 20s);
  for (int i = 0; i < 3 * static_cast<int>(TftpAskers::kMostAddresses); ++i)
    a.asked("forged" + std::to_string(i), kNow + 20s);
  EXPECT_EQ(a.count("forged0", kNow + 20s), 0);
  EXPECT_GT(a.count("flood", kNow + 20s), 30);
}
