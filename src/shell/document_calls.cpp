#include "document_calls.hpp"

#include <algorithm>
#include <utility>

namespace vx::shell {

void DocumentCalls::dispatch(CommandCall call) {
  if (ending_ > 0) {
    held_.push_back(std::move(call));
    return;
  }
  const Catalogue& table = dispatcher_.catalogue();
  if (const CommandRow* row = table.find(call.name);
      row && row->streams && !row->stop.empty() && table.find(row->stop) &&
      std::find(stops_.begin(), stops_.end(), row->stop) == stops_.end())
    stops_.push_back(row->stop);
  dispatcher_.dispatch(std::move(call));
}

void DocumentCalls::replace() {
  held_.clear();
  auto stops = std::exchange(stops_, {});
  if (stops.empty()) return;
  // One count for the loop itself, so a stop answering at once cannot
  // release the new document's calls before the last stop has been sent.
  ending_ += stops.size() + 1;
  for (auto& stop : stops) {
    CommandCall c;
    c.name = std::move(stop);
    c.window = WindowRef{1, true};
    c.responder = [this](Answer) { post_([this] { stop_done(); }); };
    dispatcher_.dispatch(std::move(c));
  }
  stop_done();
}

void DocumentCalls::stop_done() {
  if (ending_ == 0 || --ending_ > 0) return;
  // In order; a call that starts a stream is counted for the new document.
  auto held = std::exchange(held_, {});
  for (auto& call : held) dispatch(std::move(call));
}

}  // namespace vx::shell
