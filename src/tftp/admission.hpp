#pragma once
// Who gets a place on the TFTP server when places run short, and which
// events about unanswered requests go out one by one: plain functions of
// the places held, what each client address asked lately and the clock,
// with no socket in sight.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx {

using TftpClock = std::chrono::steady_clock;

// What admission sees of a transfer that holds a place.
struct TftpPlace {
  std::string_view address;  // the client's address without its port
  // Its client has answered; until then it waits in the line.
  bool answered = false;
  // Its first block went out again, unanswered.
  bool resent = false;
  // Done: it only lingers to answer a repeat of the client's last packet.
  bool finished = false;
  TftpClock::time_point first_sent{};  // none yet: its first block is being read
  TftpClock::time_point last_heard{};
};

struct TftpBounds {
  std::size_t answered = 0;  // places whose client has answered
  std::size_t waiting = 0;   // places waiting for a first answer
  std::size_t per_address = 4;
  // A round trip (TftpLimits): how long a flood's source keeps its place
  // against another's.
  std::chrono::milliseconds first_round_trip{1000};
};

// How often each client address asked lately without answering: a count
// that halves every two seconds. A client asks once a transfer, and again
// only after its own time-out; an address that asks far more is a flood's
// source, and its places give way to addresses that ask as clients do. A
// request whose transfer the client answered is taken back: a client may
// fetch file after file as fast as they go, and a forged address never
// hears the block it would have to answer.
class TftpAskers {
 public:
  static constexpr auto kHalfLife = std::chrono::seconds(2);
  static constexpr std::size_t kMostAddresses = 4096;
  // `noisy_above`: the count past which an address is a flood's source.
  explicit TftpAskers(double noisy_above) : noisy_above_(noisy_above) {}
  void asked(std::string_view address, TftpClock::time_point now);
  // A transfer from `address` heard its client's first answer.
  void answered(std::string_view address, TftpClock::time_point now);
  double count(std::string_view address, TftpClock::time_point now) const;
  bool noisy(std::string_view address, TftpClock::time_point now) const {
    return count(address, now) > noisy_above_;
  }
  // When the address first asked, as far as the table remembers; none for
  // one it does not know.
  std::optional<TftpClock::time_point> since(std::string_view address) const;

 private:
  struct Count {
    double n = 0;
    TftpClock::time_point at{}, since{};
  };
  static double decayed(const Count& c, TftpClock::time_point now);
  std::unordered_map<std::string, Count> counts_;
  double noisy_above_;
};

// A place given up for a newcomer, and what its client is told.
struct TftpCut {
  std::size_t index;
  const char* told;
};

struct TftpVerdict {
  bool ok = false;
  const char* refusal = nullptr;  // no place: what the asking client is told
  std::vector<TftpCut> cuts;      // places given up for it
};

using TftpHeld = std::vector<const TftpPlace*>;

// A request from `address`. Refused when the address holds its share of
// places and none of them is still waiting, or when it is a flood's source
// that would find no answered place once its client answers. When the line is full a place
// is made from the oldest waiting transfer of a flood's source: for a
// client at once, for another flood's source once it waited an eighth of a
// round trip. A client's waiting transfer keeps its place through the
// server's retransmits, but for one whose address asked first, a half-life
// or more earlier: addresses that all appear at once as the line fills are
// a flood beginning, before their counts tell.
TftpVerdict tftp_admit_request(const TftpHeld& places, std::string_view address, const TftpAskers& askers,
                               const TftpBounds& bounds, TftpClock::time_point now);

// The client of `places[index]` answers for the first time. An answered
// place is kept through the server's whole retransmit schedule; it is given
// up for it only by a transfer that has finished, or by one of a flood's
// source (for a flood's source: once silent for a round trip).
TftpVerdict tftp_admit_answer(const TftpHeld& places, std::size_t index, const TftpAskers& askers,
                              const TftpBounds& bounds, TftpClock::time_point now);

// Events about requests no client answered (refused, dropped, timed out
// before a first answer) go out one by one up to a budget a second; the
// rest are counted and reported together once the second is over, so that
// a flood from sources that never answer costs the front end a few events
// a second however fast it comes.
class TftpSummary {
 public:
  static constexpr auto kEvery = std::chrono::seconds(1);
  struct Report {
    std::string filename, peer, error;
  };
  using Text = std::string (*)(const std::string& last, std::uint64_t more);
  TftpSummary(std::size_t budget, Text text) : budget_(budget), text_(text) {}

  // Whether `cost` more events may go out one by one now; what was held,
  // when its second is over, goes out first.
  bool loud(TftpClock::time_point now, std::size_t cost, std::optional<Report>& due);
  // Counts one that is not loud. Once stopped, it is reported at once.
  std::optional<Report> hold(std::string filename, std::string peer, std::string error);
  // What is held, once its second is over.
  std::optional<Report> flush(TftpClock::time_point now);
  std::optional<TftpClock::time_point> due() const {
    if (!held_) return std::nullopt;
    return until_;
  }
  // The server stopped: what is held goes out now, and what ends later
  // is reported one by one.
  std::optional<Report> stop();

 private:
  std::size_t budget_;
  Text text_;
  bool stopped_ = false;
  TftpClock::time_point until_{};
  std::size_t used_ = 0;
  std::uint64_t held_ = 0;
  Report last_;
};

}  // namespace vx
