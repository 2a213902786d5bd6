#include "mtr/hop_stats_json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "util/json.hpp"

namespace vx {

namespace {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void raw(std::string_view s) { out_ += s; }

  void integer(std::uint64_t v) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out_.append(buf, end);
  }

  // As the JSON library prints a double (shortest form, "15.0" for a whole
  // number); a number that is not finite is null.
  void number(double v) {
    if (!std::isfinite(v)) {
      out_ += "null";
      return;
    }
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, end);
  }

  void number_or_null(std::optional<double> v) {
    if (v)
      number(*v);
    else
      out_ += "null";
  }

 private:
  std::string& out_;
};

std::string number_text(double v) {
  std::string out;
  Writer(out).number(v);
  return out;
}

void write_row(Writer& w, const HopStats& s, std::uint8_t ttl, const std::deque<std::string>& spark) {
  w.raw("{\"ttl\":");
  w.integer(ttl);
  w.raw(",\"hosts\":[");
  for (std::size_t i = 0; i < s.hosts.size(); ++i) {
    // Address texts: digits, letters a-f, dots and colons, nothing to escape.
    w.raw(i ? ",\"" : "\"");
    w.raw(s.hosts[i]);
    w.raw("\"");
  }
  w.raw("],\"sent\":");
  w.integer(s.sent);
  w.raw(",\"recv\":");
  w.integer(s.recv);
  w.raw(",\"lossPct\":");
  w.number(s.sent == 0 ? 0.0 : static_cast<double>(s.sent - s.recv) / static_cast<double>(s.sent) * 100.0);
  w.raw(",\"lastMs\":");
  w.number_or_null(s.last);
  w.raw(",\"avgMs\":");
  w.number_or_null(s.n == 0 ? std::nullopt : std::optional(s.mean));
  w.raw(",\"bestMs\":");
  w.number_or_null(s.best);
  w.raw(",\"worstMs\":");
  w.number_or_null(s.worst);
  w.raw(",\"stddevMs\":");
  w.number_or_null(s.n == 0 ? std::nullopt : std::optional(std::sqrt(s.m2 / static_cast<double>(s.n))));
  w.raw(",\"jitterMs\":");
  if (s.recent.size() < 2) {
    w.raw("null");
  } else {
    double sum = 0;
    for (std::size_t i = 1; i < s.recent.size(); ++i) sum += std::fabs(s.recent[i] - s.recent[i - 1]);
    w.number(sum / static_cast<double>(s.recent.size() - 1));
  }
  w.raw(",\"spark\":[");
  for (std::size_t i = 0; i < spark.size(); ++i) {
    if (i) w.raw(",");
    w.raw(spark[i]);
  }
  w.raw("]}");
}

}  // namespace

std::string hop_table_text(const HopTable& t, const std::string& target_text, std::uint64_t round) {
  return HopSnapshotWriter().text(t, target_text, round);
}

std::string HopSnapshotWriter::text(const HopTable& t, const std::string& target_text, std::uint64_t round) {
  std::string out;
  // About a row's worth of text per hop, so the string grows once or twice.
  out.reserve(128 + t.rows().size() * 1024);
  Writer w(out);
  w.raw("{\"target\":");
  w.raw(dump_json(Json(target_text)));
  w.raw(",\"targetIp\":\"");
  w.raw(t.target().str());
  w.raw("\",\"round\":");
  w.integer(round);
  w.raw(",\"hops\":[");
  bool first = true;
  for (const auto& [ttl, stats] : t.rows()) {
    // Each reply appends one value to the recent RTTs: the ones since the
    // last snapshot are the newest of them.
    Spark& spark = sparks_[ttl];
    std::size_t shown = std::min(stats.recent.size(), kSparkLength);
    std::size_t fresh = static_cast<std::size_t>(std::min<std::uint64_t>(stats.recv - spark.recv, shown));
    for (std::size_t i = stats.recent.size() - fresh; i < stats.recent.size(); ++i)
      spark.values.push_back(number_text(stats.recent[i]));
    while (spark.values.size() > shown) spark.values.pop_front();
    spark.recv = stats.recv;
    if (!first) w.raw(",");
    first = false;
    write_row(w, stats, ttl, spark.values);
  }
  w.raw("]}");
  return out;
}

}  // namespace vx
