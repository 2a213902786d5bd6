#pragma once
// The page's calls, kept per document. Every row the catalogue marks as
// streaming (a stream, a server, a session) names the command that stops
// it; the document that started such a row owns what it started. When the
// document is replaced (a reload, a crashed web process), those stops run
// before any call of the new document, so nothing the old page opened lives
// on unseen and the new page finds ports and locks free.
// No GTK inside: the window hands in how to get back to its thread.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/dispatcher.hpp"

namespace vx::shell {

class DocumentCalls {
 public:
  // `post` queues a function for the owner's thread (stops answer from any thread).
  using Post = std::function<void(std::function<void()>)>;
  DocumentCalls(const Dispatcher& dispatcher, Post post) : dispatcher_(dispatcher), post_(std::move(post)) {}

  // A call of the current document (owner's thread): dispatched now, or held
  // until the replaced document's stops have answered.
  void dispatch(CommandCall call);

  // The document was replaced (owner's thread): stops what the old one
  // started, each once. Calls held for a document that is itself gone are
  // dropped unanswered: no page waits for them.
  void replace();

  // The stop commands of what the current document has started.
  const std::vector<std::string>& started() const { return stops_; }
  // True while a replaced document's stops run.
  bool ending() const { return ending_ > 0; }
  std::size_t held() const { return held_.size(); }

 private:
  void stop_done();
  const Dispatcher& dispatcher_;
  Post post_;
  std::vector<std::string> stops_;
  std::size_t ending_ = 0;
  std::deque<CommandCall> held_;
};

}  // namespace vx::shell
