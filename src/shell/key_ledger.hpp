#pragma once
// How many typed keys are still on their way to the page, for the window's
// input order (input_order.cpp). No GTK here.
//
// The page counts the key presses it has handled since its document began
// and reports that running count, so a report is true whenever it comes: a
// report late past the window's patience is never taken for a newer key's,
// and none depends on telling two keys apart by their time stamps. A press
// WebKit hands back unhandled is the same press, never counted again.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace vx::shell {

class KeyLedger {
 public:
  // A fresh key press handed to WebKit for the page.
  void sent() { ++sent_; }
  // The page's running count of presses it has handled in this document.
  // Only a count beyond the last credits keys, and never more keys than were
  // sent: a count run ahead of the window's credits no key sent later.
  void page_handled(std::uint64_t count) {
    if (count <= reported_) return;
    handled_ = std::min(sent_, handled_ + (count - reported_));
    reported_ = count;
  }
  bool on_their_way() const { return handled_ < sent_; }
  std::uint64_t outstanding() const { return sent_ - handled_; }
  // A new document counts from nothing: the old one's keys went with it.
  void new_document() { sent_ = handled_ = reported_ = 0; }

 private:
  std::uint64_t sent_ = 0;
  std::uint64_t handled_ = 0;
  std::uint64_t reported_ = 0;  // the page's highest count so far
};

// Keys that a question saw pressed and that went on being held after it
// went: their repeats and their release reach nothing, however the focus
// comes and goes meanwhile, until the release is seen. A release that went
// to another window is never seen; the keys the keyboard holds down now
// (where the display can say) free every spent key that is up.
class SpentKeys {
 public:
  void spend(std::uint16_t key) {
    if (!has(key)) keys_.push_back(key);
  }
  // Whether this event of the key goes nowhere. Its release ends it.
  bool swallow(std::uint16_t key, bool press) {
    if (!has(key)) return false;
    if (!press) std::erase(keys_, key);
    return true;
  }
  // The keys down on the keyboard now, or nothing where that is not known.
  void keep_only(const std::optional<std::vector<std::uint16_t>>& down) {
    if (!down) return;
    std::erase_if(keys_,
                  [&](std::uint16_t k) { return std::find(down->begin(), down->end(), k) == down->end(); });
  }
  bool has(std::uint16_t key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<std::uint16_t> keys_;
};

// Input that acts (a press, a tap, a gesture, a turn of the wheel) waits for
// the keys typed before it; pointer motion and crossings only follow in order.
enum class InputKind { key, button, touch, touchpad_gesture, scroll, motion, crossing, other };
inline bool acts(InputKind k) {
  return k == InputKind::button || k == InputKind::touch || k == InputKind::touchpad_gesture ||
         k == InputKind::scroll;
}

}  // namespace vx::shell
