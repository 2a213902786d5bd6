#include "testkit/testkit.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vx::testkit {

bool RecordingSink::deliver(const std::string& name, const std::string& payload) {
  Json value = nullptr;
  if (auto parsed = parse_json(payload)) value = parsed->value;
  {
    std::lock_guard lk(mu_);
    events_.push_back({name, std::move(value)});
  }
  cv_.notify_all();
  return true;
}

std::vector<RecordedEvent> RecordingSink::events() const {
  std::lock_guard lk(mu_);
  return events_;
}

std::vector<RecordedEvent> RecordingSink::events(const std::string& name) const {
  std::lock_guard lk(mu_);
  std::vector<RecordedEvent> out;
  for (const auto& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

std::size_t RecordingSink::count(const std::string& name) const { return events(name).size(); }

bool RecordingSink::wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& pred,
                               std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return pred(events_); });
}

bool RecordingSink::wait_for_count(const std::string& name, std::size_t n,
                                   std::chrono::milliseconds timeout) const {
  return wait_until(
      [&](const std::vector<RecordedEvent>& evs) {
        std::size_t c = 0;
        for (const auto& e : evs) c += e.name == name;
        return c >= n;
      },
      timeout);
}

void RecordingSink::clear() {
  std::lock_guard lk(mu_);
  events_.clear();
}

Harness::Harness(std::function<void(Catalogue&)> register_fn) {
  sink = std::make_shared<RecordingSink>();
  if (register_fn) register_fn(catalogue);
  app = make_app(catalogue, sink);
  data_root_ = make_temp_dir("vx-harness");
  if (data_root_.empty()) throw std::runtime_error("cannot make a temporary data folder");
  set(DataFolder{std::filesystem::path(data_root_) / kBundleIdentifier});
  dispatcher = std::make_unique<Dispatcher>(app, catalogue);
}

Harness::~Harness() {
  dispatcher.reset();
  app.reset();
  std::error_code ec;
  std::filesystem::remove_all(data_root_, ec);
}

void Harness::call_async(const std::string& name, const std::string& payload,
                         std::function<void(Answer)> on_answer) {
  CommandCall c;
  c.name = name;
  if (auto parsed = parse_json(payload)) {
    c.payload = std::move(parsed->value);
    c.duplicate_keys = std::move(parsed->duplicate_keys);
  } else {
    c.payload = std::nullopt;  // treated as a raw-bytes payload
  }
  c.responder = std::move(on_answer);
  dispatcher->dispatch(std::move(c));
}

Answer Harness::call(const std::string& name, const std::string& payload, std::chrono::milliseconds timeout) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto fut = promise->get_future();
  call_async(name, payload, [promise](Answer a) { promise->set_value(std::move(a)); });
  if (fut.wait_for(timeout) != std::future_status::ready) return Answer::failure("<test: no answer in time>");
  return fut.get();
}

Answer Harness::call_json(const std::string& name, const Json& payload, std::chrono::milliseconds timeout) {
  return call(name, dump_json(payload), timeout);
}

void write_script(const std::string& path, const std::string& body) {
  {
    std::ofstream f(path, std::ios::trunc);
    f << body;
  }
  ::chmod(path.c_str(), 0755);
}

std::string make_temp_dir(const std::string& prefix) {
  std::string tmpl = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                     "/" + prefix + "-XXXXXX";
  char* p = ::mkdtemp(tmpl.data());
  return p ? std::string(p) : std::string();
}

// Built through std::filesystem::path, whose joins are out of line, so the
// literals' lengths reach no inlined string code here either.
std::string source_path(const std::string& relative) {
  return (std::filesystem::path(VX_TEST_SOURCE_DIR) / relative).string();
}
std::string binary_path(const std::string& relative) {
  return (std::filesystem::path(VX_TEST_BINARY_DIR) / relative).string();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The states tests wait on this way have no descriptor or condition to wait
// on (a file on disk, a process table entry), so this polls, within `limit`.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

::testing::AssertionResult next_run_ends_alone(Harness& h, const std::string& start,
                                               const std::string& payload, const Json& output,
                                               const std::string& stopped) {
  Answer a = h.call(start, payload);
  if (!a.ok) return ::testing::AssertionFailure() << start << ": " << a.error;
  if (!h.sink->wait_for_count(stopped, 1, std::chrono::seconds(10)))
    return ::testing::AssertionFailure() << "no " << stopped;
  auto all = h.sink->events();
  if (h.sink->count(stopped) != 1)
    return ::testing::AssertionFailure() << h.sink->count(stopped) << " x " << stopped;
  if (all.size() < 2 || all.back().name != stopped)
    return ::testing::AssertionFailure() << "the end does not follow " << output.dump();
  Json last = all[all.size() - 2].payload;
  if (a.value.is_object() && a.value.contains("run")) {
    const Json& run = a.value["run"];
    const Json& end = all.back().payload;
    if (!last.is_object() || !end.is_object() || last.value("run", Json()) != run ||
        end.value("run", Json()) != run)
      return ::testing::AssertionFailure() << "events not of run " << run.dump();
    last.erase("run");
  }
  if (last != output) return ::testing::AssertionFailure() << "the end does not follow " << output.dump();
  return ::testing::AssertionSuccess();
}

std::chrono::steady_clock::time_point SteppedClock::now() {
  auto t = start_ + std::chrono::nanoseconds(added_.load());
  {
    std::lock_guard lk(mu_);
    ++reads_;
  }
  read_.notify_all();
  return t;
}

void SteppedClock::mark() {
  std::lock_guard lk(mu_);
  marked_ = reads_;
}

bool SteppedClock::wait_read(std::size_t n) {
  std::unique_lock lk(mu_);
  return read_.wait_for(lk, std::chrono::seconds(10), [this, n] { return reads_ >= marked_ + n; });
}

std::vector<int> child_processes() {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream f(task.path() / "children");
    int pid = 0;
    while (f >> pid) out.push_back(pid);
  }
  return out;
}

}  // namespace vx::testkit
