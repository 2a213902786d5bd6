#pragma once
// The page's calls, kept per document. Every row the catalogue marks as
// streaming (a stream, a server, a session) names the command that stops
// it; the document that started such a row owns what it started, and so it
// owns every task it asked for (a scan, a walk, a backup) until the task
// answers. When the document is replaced (a reload, a crashed web process),
// its stops run and its tasks are given up (one still waiting never runs; a
// running one ends at its next point of return) before any call of the new
// document, so nothing the old page opened lives on unseen and the new page
// finds ports and locks free. The new document waits for that at most
// kEndingBound: then its calls go on, the owner is told what has not ended,
// and a call of a task the old document still runs is refused, never run
// beside it.
// No GTK inside: the window hands in how to get back to its thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/dispatcher.hpp"

namespace vx::shell {

// The answer to a new document's call of a task the replaced one still runs.
inline constexpr const char* kEarlierPageRuns =
    "The previous page's run of this task has not ended yet; try again in a moment";

class DocumentCalls {
 public:
  // `post` queues a function for the owner's thread (stops answer from any thread).
  using Post = std::function<void(std::function<void()>)>;
  // `later` runs a function on the owner's thread after a time.
  using Later = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
  // `late` is told (owner's thread) the commands of the replaced document
  // that had not answered within the bound: its stops and its tasks.
  using Late = std::function<void(const std::vector<std::string>&)>;

  // Stops answer within milliseconds when they can: a stream's stop sets a
  // signal and its loop ends at its next wait. One that has not answered in
  // two seconds waits behind busy threads and may not answer for minutes; a
  // page held longer than that looks hung.
  static constexpr std::chrono::milliseconds kEndingBound{2000};

  DocumentCalls(const Dispatcher& dispatcher, Post post, Later later, Late late)
      : dispatcher_(dispatcher), post_(std::move(post)), later_(std::move(later)), late_(std::move(late)) {}

  // A call of the current document (owner's thread): dispatched now, or held
  // until the replaced document's stops and tasks have answered.
  void dispatch(CommandCall call);

  // The document was replaced (owner's thread): stops what the old one
  // started, each once, and gives up its tasks. Calls held for a document
  // that is itself gone are dropped unanswered: no page waits for them.
  void replace();

  // The stop commands of what the current document has started.
  const std::vector<std::string>& started() const { return stops_; }
  // True while the new document's calls wait for a replaced one.
  bool ending() const { return waiting_; }
  std::size_t held() const { return held_.size(); }
  // Tasks that have not answered yet, of every document.
  std::size_t tasks() const { return tasks_.size(); }

 private:
  struct Task {
    std::string name;
    std::uint64_t document;
    StopSender cancel;
  };
  void run(CommandCall call);
  void stop_done(std::uint64_t document, const std::string& stop);
  void task_done(std::uint64_t id);
  void bound_passed(std::uint64_t document);
  void release();
  bool old_work_left() const;
  const Dispatcher& dispatcher_;
  Post post_;
  Later later_;
  Late late_;
  std::vector<std::string> stops_;
  std::uint64_t document_ = 0;  // the current document's number
  // The replaced documents' stops that have not answered, by name.
  std::multimap<std::uint64_t, std::string> stopping_;
  std::map<std::uint64_t, Task> tasks_;  // by a number of their own
  std::uint64_t last_task_ = 0;
  bool waiting_ = false;  // the new document's calls are held
  std::deque<CommandCall> held_;
};

}  // namespace vx::shell
