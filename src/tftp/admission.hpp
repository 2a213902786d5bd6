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

#include "tftp/files.hpp"

namespace vx {

using TftpClock = std::chrono::steady_clock;

// What admission sees of a transfer that holds a place.
struct TftpPlace {
  std::string_view address;  // the client's address without its port
  // Its client has answered; until then it waits in the line.
  bool answered = false;
  // Done: it only lingers to answer a repeat of the client's last packet.
  bool finished = false;
  TftpClock::time_point arrived{};     // its request
  TftpClock::time_point first_sent{};  // none yet: its first block is being read
  TftpClock::time_point last_heard{};
  const void* owner = nullptr;  // what holds it, for the caller
};

struct TftpBounds {
  std::size_t answered = 0;  // places whose client has answered
  std::size_t waiting = 0;   // requests waiting for a first answer
  std::size_t per_address = 4;
  // Silent this long, an answered place has lost a packet and is no
  // longer making progress: it may be given up for a client that waits.
  std::chrono::milliseconds stalled_after{3000};
  // An address whose count (TftpAskers) is above this asks far more than
  // it finishes: told "busy" at once, at the cost of one packet, before
  // its request costs a read, a place or a turn of the listener.
  double noisy_above = 16;
};

// How often each client address asked lately and did not finish what it
// asked for: a count that halves every two seconds, raised by each request
// and lowered by each transfer done. A client asks once a transfer and
// finishes it; an address that asks far more than it finishes is a flood's
// source, whether it answers a first block or not.
class TftpAskers {
 public:
  static constexpr auto kHalfLife = std::chrono::seconds(2);
  static constexpr std::size_t kMostAddresses = 4096;
  void asked(std::string_view address, TftpClock::time_point now);
  // A transfer from `address` is done.
  void completed(std::string_view address, TftpClock::time_point now);
  double count(std::string_view address, TftpClock::time_point now) const;

 private:
  struct Count {
    double n = 0;
    TftpClock::time_point at{};
  };
  static double decayed(const Count& c, TftpClock::time_point now);
  std::unordered_map<std::string, Count> counts_;
};

// An address asks clearly less than another when its count is below the
// other's by this much: closer counts are alike.
inline constexpr double kTftpClearlyQuieter = 2.0;

// A place given up for a newcomer, and what its client is told (nullptr:
// nothing, so that a request costs at most two packets).
struct TftpCut {
  const TftpPlace* place;
  const char* told;
};

struct TftpVerdict {
  bool ok = false;
  const char* refusal = nullptr;  // no place: what the asking client is told
  std::vector<TftpCut> cuts;      // places given up for it
};

using TftpHeld = std::vector<const TftpPlace*>;

// A request from `address`, given that address's places (`own`), how many
// requests wait for a first answer in all and the one waiting longest. A
// waiting place costs no descriptor, only a little memory, so the line is
// long; when it is full, the oldest waiting place gives way, silently:
// each address holds a few places at most, and a flood of addresses that
// each ask once turns the line over oldest first. An address holding its
// share gives up its own oldest waiting place, or is told why. `asked`: the
// address's count, this request included.
TftpVerdict tftp_admit_request(const TftpHeld& own, std::size_t waiting, const TftpPlace* oldest,
                               double asked, const TftpBounds& bounds);

// The client of `me` answers for the first time, and would take an
// answered place (a socket and a file) beside `answered`. When none is
// free, it takes, in this order: a finished place; the place silent
// longest of an address that asks clearly more than this one and than a
// client running its share of transfers at once; the place silent longest
// that has stalled, of an address that does not ask clearly less, once
// `me` has itself waited that long since its request. So a client that
// asks as clients do is never kept out by addresses that ask and go
// silent, and they never take its place; sources alike share what stalls,
// and a source that has just begun, whose answer comes at once, never
// takes the place of a client that lost a packet or two on a slow link.
TftpVerdict tftp_admit_answer(const TftpHeld& answered, const TftpPlace& me, const TftpAskers& askers,
                              const TftpBounds& bounds, TftpClock::time_point now);

// What is kept of a request given up before its client answered (pushed
// out of the full waiting line, or past its schedule), so that the
// client's late first answer (its ACK of block 1 or its DATA 1, lost and
// sent again on the client's own time-out) finds its transfer again. No
// descriptor, and fixed bounds: the newest kMostEntries, holding
// kMostNameBytes of names at most; an entry lasts until its `until` and
// serves one revival. The server keys it by the client's IPv4 address and
// port.
class TftpDropped {
 public:
  static constexpr std::size_t kMostEntries = 65536;
  static constexpr std::size_t kMostNameBytes = 4 << 20;
  struct Entry {
    bool write = false;
    std::string filename;
    TftpStamp stamp;                  // a read's file, as its first block came from it
    TftpClock::time_point arrived{};  // the request
    TftpClock::time_point until{};    // forgotten then
  };
  // Remembers `e` for `peer`, in place of what it held; the oldest give way.
  void remember(std::uint64_t peer, Entry e);
  // The entry of `peer`, or none (an expired one is forgotten).
  const Entry* find(std::uint64_t peer, TftpClock::time_point now);
  // Takes the entry find() gave.
  Entry take(std::uint64_t peer);
  void forget(std::uint64_t peer);
  std::size_t size() const { return at_.size(); }

 private:
  struct Slot {
    std::uint64_t peer = 0;
    bool live = false;
    Entry e;
  };
  void drop(Slot& s);
  // Oldest first, in a ring of kMostEntries at most; a forgotten entry
  // keeps its slot until its turn comes.
  std::vector<Slot> ring_;
  std::size_t oldest_ = 0, used_ = 0, name_bytes_ = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> at_;
};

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
