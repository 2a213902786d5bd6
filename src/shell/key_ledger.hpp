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

// Input that acts (a press, a tap, a gesture, a turn of the wheel) waits for
// the keys typed before it; pointer motion and crossings only follow in order.
enum class InputKind { key, button, touch, touchpad_gesture, scroll, motion, crossing, other };
inline bool acts(InputKind k) {
  return k == InputKind::button || k == InputKind::touch || k == InputKind::touchpad_gesture ||
         k == InputKind::scroll;
}

}  // namespace vx::shell
