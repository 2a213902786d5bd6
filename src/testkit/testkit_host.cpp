#include "testkit/testkit_host.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>
#include <unistd.h>

#include "util/io.hpp"
#include "util/lines.hpp"

namespace vx::testkit {

CaptureResult sh(const std::string& line, std::chrono::milliseconds limit) {
  return run_capture({"sh", "-c", line}, limit);
}

void must(const std::string& line) {
  auto r = sh(line);
  ASSERT_TRUE(r.success()) << "command failed: " << line << "\n" << r.out << r.err;
}

std::unique_ptr<Child> start(const std::vector<std::string>& argv, const SpawnOptions& opts) {
  auto started = Child::spawn(argv, opts);
  if (started) return std::move(*started);
  ADD_FAILURE() << "cannot start " << (argv.empty() ? "" : argv[0]) << ": " << started.error().text;
  return nullptr;
}

bool can_use_netns() {
  static int ok = -1;
  if (ok < 0) {
    auto r = sh("ip netns add vx-probe-$$ && ip netns del vx-probe-$$");
    ok = r.success() ? 1 : 0;
  }
  return ok == 1;
}

NetNs::NetNs(const std::string& base) {
  static std::atomic<int> counter{0};
  name_ = base + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  testkit::must("ip netns add " + name_ + " && ip netns exec " + name_ + " ip link set lo up");
}

NetNs::~NetNs() { sh("ip netns pids " + name_ + " | xargs -r kill -9; ip netns del " + name_); }

CaptureResult NetNs::run(const std::string& line, std::chrono::milliseconds limit) const {
  return run_capture({"ip", "netns", "exec", name_, "sh", "-c", line}, limit);
}

void NetNs::must(const std::string& line) const {
  auto r = run(line);
  ASSERT_TRUE(r.success()) << "in " << name_ << ": " << line << "\n" << r.out << r.err;
}

std::string built_program(const std::string& name) { return binary_path("bin/" + name); }

std::string cmdhost_path() { return built_program("vextorin-cmdhost"); }

ProgramCopies::ProgramCopies(const std::vector<std::string>& names) : dir_(make_temp_dir("vx-bin")) {
  if (dir_.empty()) throw std::runtime_error("cannot make a folder for the programs' copies");
  namespace fs = std::filesystem;
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const auto& name : names) fs::copy_file(built_program(name), path(name));
}

ProgramCopies::~ProgramCopies() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

CmdHost::CmdHost(std::vector<std::string> prefix, std::vector<std::string> env) {
  std::vector<std::string> argv = std::move(prefix);
  argv.push_back(cmdhost_path());
  SpawnOptions opts;
  opts.in = Stdio::Pipe;
  opts.out = Stdio::Pipe;
  opts.err = Stdio::Inherit;
  bool own_data = false;
  for (const auto& e : env) own_data = own_data || e.rfind("XDG_DATA_HOME=", 0) == 0;
  if (!own_data) {
    data_root_ = make_temp_dir("vx-cmdhost");
    if (data_root_.empty()) throw std::runtime_error("cannot make a temporary data folder");
    env.push_back("XDG_DATA_HOME=" + data_root_);
  }
  opts.env = std::move(env);
  auto started = Child::spawn(argv, opts);
  if (!started) throw std::runtime_error("cannot start the command host: " + started.error().text);
  child_ = std::move(*started);
  in_ = child_->take_stdin();
  out_ = child_->take_stdout();
  reader_thread_ = std::thread([this] { reader(); });
}

CmdHost::~CmdHost() {
  if (child_ && !child_->reaped()) child_->kill_and_reap();
  if (in_ >= 0) ::close(in_);
  if (reader_thread_.joinable()) reader_thread_.join();
  if (out_ >= 0) ::close(out_);
  std::error_code ec;
  if (!data_root_.empty()) std::filesystem::remove_all(data_root_, ec);
}

void CmdHost::reader() {
  // Answers may carry whole payloads (a beam of 4 MiB, a capture file).
  LineReader lines(out_, 256u << 20);
  for (;;) {
    auto line = lines.next();
    if (!line || !*line) break;
    auto parsed = parse_json(**line);
    if (!parsed || !parsed->value.is_object()) continue;
    const Json& m = parsed->value;
    if (m.contains("event")) {
      sink_->deliver(m["event"].get<std::string>(), dump_json(m["payload"]));
      continue;
    }
    if (!m.contains("id") || !m["id"].is_number_unsigned()) continue;
    Answer a = m.contains("ok") ? Answer::success(m["ok"]) : Answer::failure(m.value("err", std::string()));
    {
      std::lock_guard lk(mu_);
      auto id = m["id"].get<std::uint64_t>();
      answers_[id] = std::move(a);
      const std::size_t order = answer_order_.size() + 1;
      answer_order_[id] = order;
    }
    cv_.notify_all();
  }
  std::lock_guard lk(mu_);
  closed_ = true;
  cv_.notify_all();
}

std::uint64_t CmdHost::send(const std::string& cmd, const Json& args) {
  std::uint64_t id;
  {
    std::lock_guard lk(mu_);
    id = next_id_++;
  }
  std::string line = dump_json(Json{{"id", id}, {"cmd", cmd}, {"args", args}}) + "\n";
  // A host that has gone is seen by wait_answer as closed.
  (void)write_all(in_, line);
  return id;
}

std::vector<std::uint64_t> CmdHost::send_together(const std::vector<std::pair<std::string, Json>>& calls) {
  std::vector<std::uint64_t> ids;
  std::string lines;
  {
    std::lock_guard lk(mu_);
    for (const auto& [cmd, args] : calls) {
      ids.push_back(next_id_++);
      lines += dump_json(Json{{"id", ids.back()}, {"cmd", cmd}, {"args", args}}) + "\n";
    }
  }
  (void)write_all(in_, lines);
  return ids;
}

std::size_t CmdHost::answered_as(std::uint64_t id) {
  std::lock_guard lk(mu_);
  auto it = answer_order_.find(id);
  return it == answer_order_.end() ? 0 : it->second;
}

Answer CmdHost::wait_answer(std::uint64_t id, std::chrono::milliseconds timeout) {
  std::unique_lock lk(mu_);
  cv_.wait_for(lk, timeout, [&] { return answers_.count(id) || closed_; });
  auto it = answers_.find(id);
  if (it == answers_.end()) return Answer::failure("<test: no answer in time>");
  return it->second;
}

Answer CmdHost::call(const std::string& cmd, const Json& args, std::chrono::milliseconds timeout) {
  return wait_answer(send(cmd, args), timeout);
}

int CmdHost::close_and_wait(std::chrono::milliseconds limit) {
  if (in_ >= 0) {
    ::close(in_);
    in_ = -1;
  }
  if (auto st = child_->wait_until(std::chrono::steady_clock::now() + limit))
    return exit_code_of(*st).value_or(-1);
  child_->kill_and_reap();
  return -1;
}

}  // namespace vx::testkit
