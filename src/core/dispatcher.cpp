#include "core/dispatcher.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "core/runtime.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace vx {

std::string command_not_found(std::string_view name) {
  return fmt::format("Command {} not found", quoted_prefix(name));
}

Result<void> take_duplicate_keys(const std::set<std::string>& found, CommandCall& call) {
  for (const auto& d : found) {
    if (d.find('/', 1) != std::string::npos) continue;
    // A top-level pointer "/name", unescaped.
    std::string name;
    for (std::size_t i = 1; i < d.size(); ++i) {
      if (d[i] == '~' && i + 1 < d.size()) {
        name += d[++i] == '1' ? '/' : '~';
      } else {
        name += d[i];
      }
    }
    return Error{fmt::format("a call gives \"{}\" more than once", quoted_prefix(name))};
  }
  for (const auto& d : found)
    if (d.rfind("/args/", 0) == 0) call.duplicate_keys.insert(d.substr(5));
  return {};
}

namespace {

void long_texts(const Json& v, std::vector<std::string_view>& out) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > kQuotedChars) out.push_back(s);
  } else if (v.is_structured()) {
    for (const auto& e : v) long_texts(e, out);
  }
}

}  // namespace

std::string quote_args_short(std::string text, const std::optional<Json>& payload) {
  if (!payload || text.size() <= kQuotedChars) return text;
  std::vector<std::string_view> texts;
  long_texts(*payload, texts);
  for (auto t : texts) {
    text = shorten_quotes(std::move(text), t);
    // Commands quote arguments trimmed as well as whole.
    std::string trimmed = trim(t);
    if (trimmed.size() != t.size()) text = shorten_quotes(std::move(text), trimmed);
  }
  return text;
}

Answer run_command(const AppHandle& app, const CommandRow& row, const CommandCall& call) {
  // Exceptions stop here: every outcome becomes one answer.
  auto failure = [&](std::string text) {
    return Answer::failure(quote_args_short(std::move(text), call.payload));
  };
  try {
    Invocation inv(app, call, &row.args);
    return Answer::success(row.handler(inv));
  } catch (const ArgError& e) {
    return failure(e.what());
  } catch (const CommandError& e) {
    return failure(e.text());
  } catch (const std::exception& e) {
    return failure(exception_text(e));
  } catch (...) {
    return Answer::failure("internal error");
  }
}

// A stream's start that runs as a task answers later than a stop written
// right behind it would: such a stop waits until every start it ends has
// answered, then runs, so it ends what they began (or finds nothing) rather
// than answer first and leave them running. A start whose prelude makes its
// run known at dispatch needs no wait: its stop finds it there.
struct StartGate {
  // Per stop, its starts and stops in the order they came; a stop leaves
  // once every start before it has answered, whatever came after it.
  struct Entry {
    std::uint64_t start = 0;  // 0 for a stop
    bool answered = false;
    std::function<void()> stop;
  };
  std::mutex mu;
  std::uint64_t next = 1;
  std::map<std::string, std::deque<Entry>, std::less<>> by_stop;

  std::uint64_t started(const std::string& stop) {
    std::lock_guard lk(mu);
    by_stop[stop].push_back(Entry{next, false, {}});
    return next++;
  }
  // The stops to run now that start `id` has answered.
  std::vector<std::function<void()>> answered(const std::string& stop, std::uint64_t id) {
    std::vector<std::function<void()>> ready;
    std::lock_guard lk(mu);
    auto it = by_stop.find(stop);
    if (it == by_stop.end()) return ready;
    auto& q = it->second;
    for (auto& e : q)
      if (e.start == id) e.answered = true;
    while (!q.empty() && (q.front().start == 0 || q.front().answered)) {
      if (q.front().stop) ready.push_back(std::move(q.front().stop));
      q.pop_front();
    }
    if (q.empty()) by_stop.erase(it);
    return ready;
  }
  bool awaited(std::string_view stop) {
    std::lock_guard lk(mu);
    return by_stop.find(stop) != by_stop.end();
  }
  // False when no start of this stop is awaited: the stop runs now.
  bool hold(std::string_view stop, std::function<void()>& run) {
    std::lock_guard lk(mu);
    auto it = by_stop.find(stop);
    if (it == by_stop.end()) return false;
    it->second.push_back(Entry{0, false, std::move(run)});
    return true;
  }
};

Dispatcher::Dispatcher(AppHandle app, const Catalogue& catalogue)
    : app_(std::move(app)), catalogue_(catalogue), gate_(std::make_shared<StartGate>()) {}

namespace {
// Guarantees one answer per call even if a responder is reached twice.
std::function<void(Answer)> once(std::function<void(Answer)> r) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  return [r = std::move(r), done](Answer a) {
    if (!done->exchange(true) && r) r(std::move(a));
  };
}
}  // namespace

namespace {
// A stop held behind its start runs once: when the start answers, or not at
// all when the start outlasts kStopWaitsForStart, and the stop is answered
// in words instead.
struct HeldStop {
  std::mutex mu;
  std::condition_variable cv;
  bool claimed = false;
  bool claim() {
    std::lock_guard lk(mu);
    if (claimed) return false;
    claimed = true;
    cv.notify_all();
    return true;
  }
};
}  // namespace

bool Dispatcher::invoke_handler(CommandCall call) const {
  const CommandRow* row = catalogue_.find(call.name);
  if (!row) return false;
  if (gate_->awaited(row->name)) {
    auto held = std::make_shared<CommandCall>(std::move(call));
    held->responder = once(std::move(held->responder));
    auto stop = std::make_shared<HeldStop>();
    std::function<void()> run = [app = app_, row, held, stop] {
      if (stop->claim()) held->responder(run_command(app, *row, *held));
    };
    if (!gate_->hold(row->name, run)) {
      run();
      return true;
    }
    try {
      Runtime::get().spawn_long([row, held, stop] {
        {
          std::unique_lock lk(stop->mu);
          if (stop->cv.wait_for(lk, kStopWaitsForStart, [&] { return stop->claimed; })) return;
        }
        if (stop->claim())
          held->responder(Answer::failure(fmt::format(
              "The start before {} has not answered in {} s; stop again once it has started", row->name,
              std::chrono::duration_cast<std::chrono::seconds>(kStopWaitsForStart).count())));
      });
    } catch (const std::exception&) {
      // No thread for the guard: the stop waits for its start as before.
    }
    return true;
  }
  if (row->kind == CommandKind::Task && row->streams && !row->stop.empty() && !row->prelude) {
    std::uint64_t id = gate_->started(row->stop);
    call.responder = [inner = std::move(call.responder), gate = gate_, stop = row->stop, id](Answer a) {
      if (inner) inner(std::move(a));
      for (auto& run : gate->answered(stop, id)) run();
    };
  }
  call.responder = once(std::move(call.responder));
  if (row->kind == CommandKind::Quick) {
    Answer a = run_command(app_, *row, call);
    call.responder(std::move(a));
    return true;
  }
  Prepared prepared;
  if (row->prelude) {
    try {
      Invocation inv(app_, call, &row->args);
      prepared = row->prelude(inv);
    } catch (...) {
      // Nothing prepared: the task reads the same arguments and answers
      // the failure itself.
      prepared = {};
    }
  }
  call.prepared = std::move(prepared.value);
  auto held = std::make_shared<CommandCall>(std::move(call));
  auto not_run = [abandoned = std::make_shared<std::function<void()>>(std::move(prepared.abandoned))] {
    if (*abandoned) (*abandoned)();
  };
  // A task given up while it waits (for its lookup, for a thread) is
  // answered at once and never runs; one that has begun runs to its end.
  enum : int { kWaiting, kRunning, kGivenUp };
  auto stage = std::make_shared<std::atomic<int>>(kWaiting);
  // Weak: the call holds its cancel, which would otherwise hold the call.
  if (held->cancel)
    held->cancel->on_stop([weak = std::weak_ptr<CommandCall>(held), stage, not_run] {
      int waiting = kWaiting;
      auto call = weak.lock();
      if (call && stage->compare_exchange_strong(waiting, kGivenUp)) {
        not_run();
        call->responder(Answer::failure(kCallGivenUp));
      }
    });
  // Called on the lookup loop once a lookup is over: a failure to queue the
  // task answers the call rather than leaving it to the loop.
  auto start = [app = app_, row, held, stage, not_run] {
    try {
      Runtime::get().spawn(row->family, [app, row, held, stage] {
        int waiting = kWaiting;
        if (!stage->compare_exchange_strong(waiting, kRunning)) return;
        Answer a = run_command(app, *row, *held);
        held->responder(std::move(a));
      });
    } catch (const std::exception& e) {
      not_run();
      held->responder(Answer::failure(exception_text(e)));
    }
  };
  try {
    if (prepared.when_ready) {
      prepared.when_ready(std::move(start));
    } else {
      start();
    }
  } catch (const std::exception& e) {
    // No loop or thread to run on (no descriptors left for a reactor):
    // the call is answered here, and the caller's thread goes on.
    not_run();
    held->responder(Answer::failure(exception_text(e)));
  } catch (...) {
    not_run();
    held->responder(Answer::failure("internal error"));
  }
  return true;
}

void Dispatcher::dispatch(CommandCall call) const {
  auto responder = call.responder;
  std::string name = call.name;
  if (!invoke_handler(std::move(call)) && responder) responder(Answer::failure(command_not_found(name)));
}

}  // namespace vx
