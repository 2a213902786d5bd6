#include "document_calls.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace vx::shell {

namespace {

// Tells the owner's thread once that a task is over: when it answers, or
// when the last copy of its responder goes unanswered.
class TaskOver {
 public:
  explicit TaskOver(std::function<void()> tell) : tell_(std::move(tell)) {}
  TaskOver(const TaskOver&) = delete;
  TaskOver& operator=(const TaskOver&) = delete;
  ~TaskOver() { over(); }
  void over() {
    if (!told_.exchange(true)) tell_();
  }

 private:
  std::function<void()> tell_;
  std::atomic<bool> told_{false};
};

}  // namespace

void DocumentCalls::dispatch(CommandCall call) {
  if (waiting_) {
    held_.push_back(std::move(call));
    return;
  }
  run(std::move(call));
}

void DocumentCalls::run(CommandCall call) {
  const Catalogue& table = dispatcher_.catalogue();
  const CommandRow* row = table.find(call.name);
  if (row && row->streams && !row->stop.empty() && table.find(row->stop) &&
      std::find(stops_.begin(), stops_.end(), row->stop) == stops_.end())
    stops_.push_back(row->stop);
  if (!row || row->kind != CommandKind::Task) {
    dispatcher_.dispatch(std::move(call));
    return;
  }
  for (const auto& [id, task] : tasks_)
    if (task.document != document_ && task.name == call.name) {
      if (call.responder) call.responder(Answer::failure(kEarlierPageRuns));
      return;
    }
  auto [sender, receiver] = make_stop_signal();
  std::uint64_t id = ++last_task_;
  tasks_.emplace(id, Task{call.name, document_, sender});
  call.cancel = receiver;
  auto over = std::make_shared<TaskOver>([post = post_, this, id] { post([this, id] { task_done(id); }); });
  // A task given up while it waits answers at once and never runs: over then too.
  call.responder = [r = std::move(call.responder), over](Answer a) {
    if (r) r(std::move(a));
    over->over();
  };
  dispatcher_.dispatch(std::move(call));
}

void DocumentCalls::replace() {
  held_.clear();
  std::uint64_t old = document_++;
  for (auto& stop : std::exchange(stops_, {})) {
    stopping_.emplace(old, stop);
    CommandCall c;
    c.name = stop;
    c.window = WindowRef{1, true};
    c.responder = [this, old, stop](Answer) { post_([this, old, stop] { stop_done(old, stop); }); };
    dispatcher_.dispatch(std::move(c));
  }
  for (auto& [id, task] : tasks_)
    if (task.document != document_) task.cancel.send();
  if (!old_work_left()) {
    waiting_ = false;
    return;
  }
  waiting_ = true;
  later_(kEndingBound, [this, now = document_] { bound_passed(now); });
}

bool DocumentCalls::old_work_left() const {
  if (!stopping_.empty()) return true;
  return std::any_of(tasks_.begin(), tasks_.end(),
                     [&](const auto& t) { return t.second.document != document_; });
}

void DocumentCalls::stop_done(std::uint64_t document, const std::string& stop) {
  auto [from, to] = stopping_.equal_range(document);
  for (auto it = from; it != to; ++it)
    if (it->second == stop) {
      stopping_.erase(it);
      break;
    }
  if (waiting_ && !old_work_left()) release();
}

void DocumentCalls::task_done(std::uint64_t id) {
  tasks_.erase(id);
  if (waiting_ && !old_work_left()) release();
}

void DocumentCalls::bound_passed(std::uint64_t document) {
  if (document != document_ || !waiting_) return;
  std::vector<std::string> left;
  for (const auto& [doc, stop] : stopping_) left.push_back(stop);
  for (const auto& [id, task] : tasks_)
    if (task.document != document_) left.push_back(task.name);
  if (late_) late_(left);
  release();
}

void DocumentCalls::release() {
  waiting_ = false;
  // In order; a call that starts a stream is counted for the new document.
  auto held = std::exchange(held_, {});
  for (auto& call : held) run(std::move(call));
}

}  // namespace vx::shell
