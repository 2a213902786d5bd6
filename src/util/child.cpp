#include "util/child.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "core/runtime.hpp"
#include "util/open_files.hpp"

extern char** environ;

namespace vx {

namespace {

// The parent-death signal fires when the *thread* that forked ends, so every
// fork happens on one thread that lives as long as the process.
class Spawner {
 public:
  static Spawner& instance() {
    static Spawner* s = new Spawner();  // never destroyed: children outlive statics
    return *s;
  }
  void run(std::function<void()> job) {
    std::packaged_task<void()> task(std::move(job));
    auto done = task.get_future();
    {
      std::lock_guard lk(mu_);
      jobs_.push_back(std::move(task));
    }
    cv_.notify_one();
    done.get();
  }

 private:
  Spawner() {
    Runtime::get().spawn_resident([this] {
      for (;;) {
        std::packaged_task<void()> job;
        {
          std::unique_lock lk(mu_);
          cv_.wait(lk, [this] { return !jobs_.empty(); });
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        job();
      }
    });
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::packaged_task<void()>> jobs_;
};

// Through syscall(): this glibc's <sys/pidfd.h> declares them without C linkage.
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U)); }
int pidfd_send_signal(int pidfd, int sig) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0U));
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool make_pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

// A pseudo-terminal pair, both ends close-on-exec, the child's end raw: no
// echo, no "\r" added to a "\n", no signal from a key.
bool make_terminal(int fds[2]) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  char name[64];
  termios raw = {};
  int slave = -1;
  if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0)
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
    int e = errno;
    ::close(master);
    if (slave >= 0) ::close(slave);
    errno = e;
    return false;
  }
  ::cfmakeraw(&raw);
  if (::tcsetattr(slave, TCSANOW, &raw) != 0) {
    int e = errno;
    ::close(master);
    ::close(slave);
    errno = e;
    return false;
  }
  fds[0] = master;
  fds[1] = slave;
  return true;
}

}  // namespace

ProgramPath program_path_from_environment() {
  const char* path = std::getenv("PATH");
  return path ? ProgramPath{path} : ProgramPath{};
}

std::string find_program_in(const std::string& name, const std::string& path) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    start = end + 1;
    // A relative entry would name whatever the current folder holds.
    if (dir.empty() || dir.front() != '/') continue;
    std::string cand = dir + "/" + name;
    struct stat st = {};
    if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cand.c_str(), X_OK) == 0)
      return cand;
  }
  return {};
}

Result<std::unique_ptr<Child>> Child::spawn(const std::vector<std::string>& argv, const SpawnOptions& opts) {
  if (argv.empty()) return os_failure(EINVAL);
  std::string exe = argv[0].find('/') != std::string::npos ? argv[0] : find_program_in(argv[0], opts.path);
  if (exe.empty()) return os_failure(ENOENT);
  // Everything the child needs is prepared here: after fork only
  // async-signal-safe calls are allowed.
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<std::string> envs;
  auto named = [](const std::string& entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    bool overridden = false;
    for (const auto& add : opts.env) {
      auto eq = add.find('=');
      if (eq != std::string::npos && entry.compare(0, eq + 1, add, 0, eq + 1) == 0) overridden = true;
    }
    for (std::string_view dropped : {"LC_ALL", "LANGUAGE", "LOCPATH"}) overridden |= named(entry, dropped);
    if (!overridden) envs.push_back(std::move(entry));
  }
  if (std::none_of(opts.env.begin(), opts.env.end(),
                   [&](const std::string& a) { return named(a, "LC_ALL"); }))
    envs.emplace_back("LC_ALL=C.UTF-8");
  for (const auto& add : opts.env) envs.push_back(add);
  std::vector<char*> cenv;
  for (auto& e : envs) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
  auto cleanup = [&] {
    for (int* p : {in, out, err, report}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
  };
  // A terminal stands where the output pipe would: [0] ours, [1] the child's.
  bool out_failed = opts.terminal ? !make_terminal(out) : opts.out == Stdio::Pipe && !make_pipe(out);
  bool err_failed = !opts.terminal && opts.err == Stdio::Pipe && !make_pipe(err);
  if ((opts.in == Stdio::Pipe && !make_pipe(in)) || out_failed || err_failed || !make_pipe(report)) {
    int e = errno;
    cleanup();
    return os_failure(e);
  }
  int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

  pid_t parent = ::getpid();
  pid_t pid = -1;
  int fork_errno = 0;
  Spawner::instance().run([&] {
    pid = ::fork();
    if (pid < 0) fork_errno = errno;
    if (pid != 0) return;
    // Child.
    auto fail = [&](int e) {
      ssize_t w = ::write(report[1], &e, sizeof e);
      (void)w;
      ::_exit(127);
    };
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    auto setup = [&](Stdio mode, int pipe_end, int target) {
      int src = mode == Stdio::Pipe ? pipe_end : mode == Stdio::Null ? devnull : -1;
      if (src < 0) {
        if (mode == Stdio::Inherit) return;
        fail(EBADF);
      }
      if (::dup2(src, target) < 0) fail(errno);
    };
    setup(opts.in, in[0], 0);
    setup(opts.terminal ? Stdio::Pipe : opts.out, out[1], 1);
    setup(opts.terminal ? Stdio::Pipe : opts.err, opts.terminal ? out[1] : err[1], 2);
    // Keep the report pipe at 3, close everything else above 2.
    if (::dup2(report[1], 3) < 0) fail(errno);
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    report[1] = 3;
    ::syscall(SYS_close_range, 4U, ~0U, 0U);
    restore_start_open_file_limit();
    ::execve(exe.c_str(), cargv.data(), cenv.data());
    fail(errno);
  });
  if (devnull >= 0) ::close(devnull);
  if (pid < 0) {
    cleanup();
    return os_failure(fork_errno);
  }
  close_fd(report[1]);
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  int child_errno = 0;
  ssize_t r;
  do {
    r = ::read(report[0], &child_errno, sizeof child_errno);
  } while (r < 0 && errno == EINTR);
  close_fd(report[0]);
  // A start that failed after the fork: reap the child, drop our pipe ends.
  auto abandon = [&](int e) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close_fd(in[1]);
    close_fd(out[0]);
    close_fd(err[0]);
    return os_failure(e);
  };
  if (r == static_cast<ssize_t>(sizeof child_errno)) return abandon(child_errno);
  // Not reaped yet, so the pid still names our child.
  int pidfd = pidfd_open(pid);
  if (pidfd < 0) {
    int e = errno;
    ::kill(pid, SIGKILL);
    return abandon(e);
  }
  std::unique_ptr<Child> c(new Child());
  c->pid_ = pid;
  c->pidfd_ = pidfd;
  c->in_ = in[1];
  c->out_ = out[0];
  c->err_ = err[0];
  return c;
}

Child::~Child() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
  if (!reaped()) kill_and_reap();
  close_fd(pidfd_);
}

int Child::take_stdin() { return std::exchange(in_, -1); }
int Child::take_stdout() { return std::exchange(out_, -1); }
int Child::take_stderr() { return std::exchange(err_, -1); }

Result<std::optional<int>> Child::try_wait() {
  std::lock_guard lk(mu_);
  if (status_) return status_;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    status_ = status;
    return status_;
  }
  if (r < 0) {
    int e = errno;
    // Reaped behind our back (ECHILD): never signal or wait on it again.
    if (e == ECHILD) status_ = -1;
    return os_failure(e);
  }
  return std::optional<int>{};
}

bool Child::ended_within(int timeout_ms) const {
  pollfd p{pidfd_, POLLIN, 0};
  int r = ::poll(&p, 1, timeout_ms);
  return r > 0 || (r < 0 && errno != EINTR);
}

int Child::wait() {
  // The lock is held only to reap, never across the wait itself.
  for (;;) {
    auto st = try_wait();
    if (st && *st) return **st;
    if (reaped()) return -1;
    if (!st && st.error().code != EINTR) return -1;
    ended_within(-1);
  }
}

std::optional<int> Child::wait_until(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto st = try_wait();
    if (st && *st) return *st;
    if (reaped()) return -1;
    if (!st && st.error().code != EINTR) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    ended_within(static_cast<int>(std::min<long long>(left.count(), INT32_MAX)));
  }
}

bool Child::kill(int sig) {
  std::lock_guard lk(mu_);
  // The pidfd names this child only, even once its pid is free again.
  return !status_ && pidfd_send_signal(pidfd_, sig) == 0;
}

void Child::kill_and_reap() {
  kill(SIGKILL);
  wait();
}

bool Child::reaped() const {
  std::lock_guard lk(mu_);
  return status_.has_value();
}

std::optional<int> exit_code_of(int status) {
  if (status >= 0 && WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

CaptureResult run_capture(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          const std::string* input, const std::string& path) {
  CaptureResult res;
  SpawnOptions opts;
  opts.in = input ? Stdio::Pipe : Stdio::Null;
  opts.path = path;
  auto spawned = Child::spawn(argv, opts);
  if (!spawned) {
    res.spawn_error = spawned.error().code;
    return res;
  }
  auto& child = *spawned;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int in = child->take_stdin();
  int out = child->take_stdout();
  int err = child->take_stderr();
  std::size_t written = 0;
  if (in >= 0) ::fcntl(in, F_SETFL, O_NONBLOCK);
  if (in >= 0 && input->empty()) close_fd(in);
  while (out >= 0 || err >= 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      res.timed_out = true;
      break;
    }
    pollfd fds[3];
    int n = 0;
    if (out >= 0) fds[n++] = {out, POLLIN, 0};
    if (err >= 0) fds[n++] = {err, POLLIN, 0};
    if (in >= 0) fds[n++] = {in, POLLOUT, 0};
    int pr = ::poll(fds, n, static_cast<int>(std::min<long long>(left.count(), INT32_MAX)));
    if (pr < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in) {
        ssize_t w = ::write(in, input->data() + written, input->size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 && errno != EAGAIN && errno != EINTR) written = input->size();
        if (written >= input->size()) close_fd(in);
        continue;
      }
      char buf[8192];
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (fds[i].fd == out ? res.out : res.err).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        if (fds[i].fd == out)
          close_fd(out);
        else
          close_fd(err);
      }
    }
  }
  close_fd(in);
  close_fd(out);
  close_fd(err);
  if (res.timed_out) {
    child->kill_and_reap();
    return res;
  }
  // Outputs closed; the child may still be exiting.
  if (auto st = child->wait_until(deadline)) {
    res.status = *st;
    return res;
  }
  res.timed_out = true;
  child->kill_and_reap();
  return res;
}

}  // namespace vx
