/*
 * Exercises the hop table by folding rounds of made-up samples into it and reading back the JSON
 * it prints, so the arithmetic and the output format are checked together. Small helpers build
 * answered or silent samples and pick single rows out of the parsed text. One test also looks into
 * the stored values, and another compares a long-lived snapshot writer with a fresh print after
 * every round. No packets are sent, so the results do not depend on timing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mtr/hop_stats.hpp"
#include "mtr/hop_stats_json.hpp"
#include "util/json.hpp"

using namespace vx;

namespace {

// The parse result is dereferenced unchecked, so the literals given here must be valid addresses.
IpAddr ip(const char* s) { return *IpAddr::parse(s); }

HopSample reply(std::uint8_t ttl, double rtt, const char* from) { return {rtt, ttl, ip(from)}; }
HopSample silent(std::uint8_t ttl) { return {std::nullopt, ttl, std::nullopt}; }

Json snapshot(const HopTable& t) { return parse_json(hop_table_text(t, "x", 1))->value; }

Json row_of(const HopTable& t, std::uint8_t ttl) {
  // A named local keeps the parsed tree alive while the loop refers into it.
  Json snap = snapshot(t);
  for (const auto& r : snap["hops"])
    if (r["ttl"].get<int>() == ttl) return r;
  // Becomes JSON null when no row has this TTL.
  return nullptr;
}

std::vector<int> ttls(const HopTable& t) {
  std::vector<int> out;
  Json snap = snapshot(t);
  for (const auto& r : snap["hops"]) out.push_back(r["ttl"].get<int>());
  return out;
}

}  // namespace

// In the 10, 20, 15 case the steps are 10 and 5, which gives a jitter of 7.5. The squared
// distances from the mean of 15 add up to 50 and are divided by 3, the number of replies, not by
// 2. With a single reply there is no step, so jitter is null while the deviation is 0.
TEST(HopStats, RowFigures) {
  struct Case {
    const char* name;
    std::vector<std::optional<double>> rtts;  // nullopt: no reply
    Json want;                                // the row's keys that matter
  } cases[] = {
      {"never answered",
       {std::nullopt, std::nullopt},
       {{"hosts", Json::array()},
        {"sent", 2},
        {"recv", 0},
        {"lossPct", 100.0},
        {"lastMs", nullptr},
        {"avgMs", nullptr},
        {"bestMs", nullptr},
        {"worstMs", nullptr},
        {"stddevMs", nullptr},
        {"jitterMs", nullptr},
        {"spark", Json::array()}}},
      {"one reply",
       {4.0},
       {{"sent", 1},
        {"recv", 1},
        {"lossPct", 0.0},
        {"avgMs", 4.0},
        {"stddevMs", 0.0},
        {"jitterMs", nullptr},
        {"spark", {4.0}}}},
      {"10 20 15",
       {10.0, 20.0, 15.0},
       {{"avgMs", 15.0},
        {"bestMs", 10.0},
        {"worstMs", 20.0},
        {"lastMs", 15.0},
        {"jitterMs", 7.5},
        {"stddevMs", std::sqrt(50.0 / 3.0)}}},
      {"half lost", {1.0, std::nullopt, 3.0, std::nullopt}, {{"sent", 4}, {"recv", 2}, {"lossPct", 50.0}}},
  };
  for (const auto& c : cases) {
    HopTable t(ip("10.9.9.9"));
    RoundSamples round;
    // All samples of a case go into one round at the same TTL, so their order within the round
    // decides lastMs and jitterMs.
    for (const auto& r : c.rtts) round.samples.push_back(r ? reply(1, *r, "10.0.0.1") : silent(1));
    t.fold(round);
    Json row = row_of(t, 1);
    for (const auto& [k, v] : c.want.items()) {
      // The tolerance applies only when both sides are numbers. A null where a number is expected
      // falls through to the exact comparison and fails there.
      if (v.is_number_float() && row[k].is_number())
        EXPECT_NEAR(row[k].get<double>(), v.get<double>(), 1e-9) << c.name << " " << k;
      else
        EXPECT_EQ(row[k], v) << c.name << " " << k;
    }
  }
}

// Compares the raw text because the order of keys is part of what is checked. The address given as
// 2001:db8:0:0::1 must also come out in its short form.
TEST(HopStats, KeyOrderAndSnapshot) {
  HopTable t(ip("2001:db8::9"));
  t.fold({{reply(1, 1.5, "2001:db8:0:0::1")}, 1});
  EXPECT_EQ(
      hop_table_text(t, "host.example", 3),
      R"({"target":"host.example","targetIp":"2001:db8::9","round":3,"hops":[{"ttl":1,"hosts":["2001:db8::1"],)"
      R"("sent":1,"recv":1,"lossPct":0.0,"lastMs":1.5,"avgMs":1.5,"bestMs":1.5,"worstMs":1.5,"stddevMs":0.0,)"
      R"("jitterMs":null,"spark":[1.5]}]})");
}

TEST(HopStats, RingOf256SparkOf60MeanOfAll) {
  HopTable t(ip("10.9.9.9"));
  for (int i = 1; i <= 300; ++i) t.fold({{reply(1, i, "10.0.0.1")}, 1});
  const HopStats& s = t.rows().at(1);
  ASSERT_EQ(s.recent.size(), 256u);
  // Of 300 replies the last 256 remain, starting at 300 - 256 + 1 = 45; the last 60 start at 241.
  // The mean of all 300 is 150.5, whereas the remaining 256 alone would give 172.5.
  EXPECT_EQ(s.recent.front(), 45.0);
  Json row = row_of(t, 1);
  ASSERT_EQ(row["spark"].size(), 60u);
  EXPECT_EQ(row["spark"][0], 241.0);
  EXPECT_EQ(row["spark"][59], 300.0);
  EXPECT_DOUBLE_EQ(row["avgMs"].get<double>(), 150.5);
  EXPECT_DOUBLE_EQ(row["jitterMs"].get<double>(), 1.0);
}

// A session's writer keeps each row's printed spark values between rounds;
// every snapshot must read as one printed from the table afresh, also when
// a round brings several replies, none, or more than the spark holds.
TEST(HopStats, SessionSnapshotsMatchFreshOnes) {
  HopTable t(ip("10.9.9.9"));
  HopSnapshotWriter session;
  for (int r = 1; r <= 150; ++r) {
    std::vector<HopSample> round;
    // Every seventh round brings no reply at hop 1, round 100 brings 70, more than the 60 values
    // of the spark, and the others bring 0 to 2.
    int replies = r % 7 == 0 ? 0 : r == 100 ? 70 : r % 3;
    for (int i = 0; i < replies; ++i) round.push_back(reply(1, r + i / 10.0, "10.0.0.1"));
    round.push_back(r % 5 == 0 ? reply(2, r * 0.5, "10.9.9.9") : silent(2));
    t.fold({round, 2});
    ASSERT_EQ(session.text(t, "x", r), hop_table_text(t, "x", r)) << "round " << r;
  }
}

TEST(HopStats, HostsFirstSeenOnceEach) {
  HopTable t(ip("10.9.9.9"));
  t.fold({{reply(2, 1, "10.0.0.7"), reply(2, 1, "10.0.0.3"), reply(2, 1, "10.0.0.7")}, 2});
  EXPECT_EQ(row_of(t, 2)["hosts"], Json({"10.0.0.7", "10.0.0.3"}));
}

TEST(HopStats, NoRttKeepsResponderCountsSent) {
  HopTable t(ip("10.9.9.9"));
  // The same kind of sample that samples_of_round makes when a reply is stamped earlier than its
  // probe.
  t.fold({{HopSample{std::nullopt, 1, ip("10.0.0.1")}}, 1});
  Json row = row_of(t, 1);
  EXPECT_EQ(row["sent"], 1);
  EXPECT_EQ(row["recv"], 0);
  EXPECT_EQ(row["hosts"], Json({"10.0.0.1"}));
}

TEST(HopStats, SilentRoundFoldsEveryTtl) {
  HopTable t(ip("10.9.9.9"));
  // A largest TTL of 0 must not act as a limit, or all four rows would be missing.
  t.fold({{silent(1), silent(2), silent(3), silent(4)}, 0});
  EXPECT_EQ(ttls(t), (std::vector<int>{1, 2, 3, 4}));
}

TEST(HopStats, TargetLimitIsSticky) {
  HopTable t(ip("10.9.9.9"));
  std::vector<HopSample> first;
  for (std::uint8_t ttl = 1; ttl <= 10; ++ttl)
    first.push_back(ttl >= 8 ? reply(ttl, 5, "10.9.9.9") : reply(ttl, 1, "10.0.0.1"));
  t.fold({first, 8});
  EXPECT_EQ(ttls(t).back(), 8);  // replies above the target are dropped

  std::vector<HopSample> second;
  for (std::uint8_t ttl = 1; ttl <= 10; ++ttl)
    second.push_back(ttl <= 4 ? reply(ttl, 1, "10.0.0.1") : silent(ttl));
  // This round reports 5 as its largest TTL and the target stays silent, yet the limit of 8 from
  // the first round holds. Row 8 has therefore been probed twice and answered once.
  t.fold({second, 5});
  EXPECT_EQ(ttls(t).back(), 8);  // the target's TTL still bounds the rows
  EXPECT_EQ(row_of(t, 8)["sent"], 2);
  EXPECT_EQ(row_of(t, 8)["recv"], 1);
}

TEST(HopStats, NonFiniteWrittenAsNull) {
  HopTable t(ip("10.9.9.9"));
  // JSON has no notation for infinity, so both the figure and its spark entry must be null for the
  // text to stay parseable.
  t.fold({{reply(1, INFINITY, "10.0.0.1")}, 1});
  Json row = row_of(t, 1);
  EXPECT_TRUE(row["lastMs"].is_null());
  EXPECT_TRUE(row["spark"][0].is_null());
}
