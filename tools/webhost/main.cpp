// vextorin-webhost: the embedded front end and the command channel for a
// browser, on 127.0.0.1 only, guarded by a random per-run token.
//
// Prints "VEXTORIN_WEBHOST http://127.0.0.1:<port>/ <token>" and serves
// until standard input closes.
//   POST /__vx/invoke      X-Vextorin-Token, {"cmd", "args"} -> {"ok"} | {"err"}
//   GET  /__vx/events?token=...   Server-Sent Events {"event", "payload"}
//   GET  /__vx/bridge.js   the bridge for browsers
//   GET  anything else     the embedded assets, HTML under the production policy
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <asio.hpp>

#include "assets/asset_table.hpp"
#include "assets/bridge_scripts.hpp"
#include "assets/resolve.hpp"
#include "config/config.hpp"
#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "core/dispatcher.hpp"
#include "core/runtime.hpp"
#include "http.hpp"
#include "util/json.hpp"
#include "util/open_files.hpp"

using asio::ip::tcp;
using namespace vx;

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 64 * 1024 * 1024;
// One thread per connection, so the connections are bounded. At the bound a
// new connection takes the place of the oldest one still sending its head;
// only when every slot holds a whole request does it get 503.
constexpr std::size_t kMaxConnections = 64;
// The whole head must arrive within this of the accept, however it is split
// into reads, and the body within kBodyLimit after it.
constexpr auto kHeadLimit = std::chrono::seconds(10);
constexpr auto kBodyLimit = std::chrono::seconds(60);

using Clock = std::chrono::steady_clock;

// The open connections, oldest first.
class Slots {
 public:
  struct Conn {
    int fd;
    bool head_done = false;
  };
  // A slot for `fd`, or null when every slot holds a whole request.
  std::shared_ptr<Conn> admit(int fd) {
    std::lock_guard lk(mu_);
    if (conns_.size() >= kMaxConnections) {
      auto it = std::find_if(conns_.begin(), conns_.end(), [](const auto& c) { return !c->head_done; });
      if (it == conns_.end()) return nullptr;
      // Its thread sees the end of the stream and leaves; the descriptor is
      // still open, as the thread releases the slot before closing it.
      ::shutdown((*it)->fd, SHUT_RDWR);
      conns_.erase(it);
    }
    conns_.push_back(std::make_shared<Conn>(Conn{fd}));
    return conns_.back();
  }
  void head_done(const std::shared_ptr<Conn>& c) {
    std::lock_guard lk(mu_);
    c->head_done = true;
  }
  void release(const std::shared_ptr<Conn>& c) {
    std::lock_guard lk(mu_);
    conns_.remove(c);
  }

 private:
  std::mutex mu_;
  std::list<std::shared_ptr<Conn>> conns_;
};

// Appends what arrives to `buf` until `done(buf)` holds; false when the peer
// closes, fails or `deadline` passes first.
template <class Done>
bool read_until(int fd, std::string& buf, Clock::time_point deadline, Done done) {
  char chunk[16384];
  while (!done(buf)) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

struct SseClient {
  explicit SseClient(tcp::socket s) : socket(std::move(s)) {}
  tcp::socket socket;
  std::mutex mu;
  bool alive = true;
};

class SseSink : public EventSink {
 public:
  void add(std::shared_ptr<SseClient> c) {
    std::lock_guard lk(mu_);
    clients_.push_back(std::move(c));
  }
  bool deliver(const std::string& name, const std::string& payload) override {
    std::string frame = "data: {\"event\":" + dump_json(Json(name)) + ",\"payload\":" + payload + "}\n\n";
    std::vector<std::shared_ptr<SseClient>> now;
    {
      std::lock_guard lk(mu_);
      for (auto it = clients_.begin(); it != clients_.end();) {
        if ((*it)->alive)
          now.push_back(*it++);
        else
          it = clients_.erase(it);
      }
    }
    for (auto& c : now) {
      std::lock_guard lk(c->mu);
      asio::error_code ec;
      asio::write(c->socket, asio::buffer(frame), ec);
      if (ec) c->alive = false;
    }
    return true;
  }

 private:
  std::mutex mu_;
  std::list<std::shared_ptr<SseClient>> clients_;
};

struct Host {
  AppHandle app;
  Catalogue catalogue;
  std::unique_ptr<Dispatcher> dispatcher;
  std::shared_ptr<SseSink> sink;
  config::EmbeddedConfiguration config;
  std::string token;
  unsigned short port = 0;
};

void send_all(tcp::socket& s, const std::string& head, const std::string& body) {
  asio::error_code ec;
  std::array<asio::const_buffer, 2> bufs{asio::buffer(head), asio::buffer(body)};
  asio::write(s, bufs, ec);
}

void reply(tcp::socket& s, int status, std::string_view type, const std::string& body,
           const std::map<std::string, std::string>& extra = {}) {
  send_all(s, webhost::response_head(status, type, body.size(), extra), body);
}

std::string invoke(Host& h, const std::string& body) {
  auto parsed = parse_json(body);
  auto fail = [](const std::string& text) { return "{\"err\":" + dump_json(Json(text)) + "}"; };
  if (!parsed) return fail("not JSON: " + parsed.error().text);
  const Json& msg = parsed->value;
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string())
    return fail("a call needs \"cmd\" as a string");
  CommandCall call;
  call.name = msg["cmd"].get<std::string>();
  call.payload = msg.contains("args") && msg["args"].is_object() ? msg["args"] : Json::object();
  if (auto taken = take_duplicate_keys(parsed->duplicate_keys, call); !taken) return fail(taken.error().text);
  auto done = std::make_shared<std::promise<Answer>>();
  auto answer = done->get_future();
  call.responder = [done](Answer a) { done->set_value(std::move(a)); };
  h.dispatcher->dispatch(std::move(call));
  Answer a = answer.get();
  if (a.ok) return "{\"ok\":" + dump_json(a.value) + "}";
  return fail(a.error);
}

void serve(Host& h, tcp::socket& socket, Slots& slots, const std::shared_ptr<Slots::Conn>& slot) {
  asio::error_code ec;
  std::string buf;
  std::size_t end = std::string::npos;
  bool whole = read_until(socket.native_handle(), buf, Clock::now() + kHeadLimit, [&](const std::string& b) {
    end = b.find("\r\n\r\n");
    return end != std::string::npos || b.size() > kMaxHead;
  });
  if (!whole) return;
  if (end == std::string::npos || end + 4 > kMaxHead)
    return reply(socket, 413, "text/plain", "request head too large");
  slots.head_done(slot);
  std::string head = buf.substr(0, end + 4);
  buf.erase(0, end + 4);
  auto req = webhost::parse_head(head);
  if (!req) return reply(socket, 400, "text/plain", "bad request");

  // Only our own origin: refuses requests carried to us under another name.
  std::string host = req->header("host");
  if (host != fmt::format("127.0.0.1:{}", h.port) && host != fmt::format("localhost:{}", h.port))
    return reply(socket, 421, "text/plain", "wrong host");

  // A page of another origin may not call or listen, even holding the token.
  if (!webhost::origin_allowed(req->header("origin"), h.port))
    return reply(socket, 403, "text/plain", "foreign origin");

  std::string path = req->target.substr(0, req->target.find('?'));
  if (req->method == "POST" && path == "/__vx/invoke") {
    if (!webhost::constant_time_equal(req->header("x-vextorin-token"), h.token))
      return reply(socket, 403, "text/plain", "forbidden");
    std::size_t length = 0;
    try {
      length = std::stoull(req->header("content-length").empty() ? "0" : req->header("content-length"));
    } catch (...) {
      return reply(socket, 400, "text/plain", "bad length");
    }
    if (length > kMaxBody) return reply(socket, 413, "text/plain", "body too large");
    std::string body = std::move(buf);
    if (!read_until(socket.native_handle(), body, Clock::now() + kBodyLimit,
                    [&](const std::string& b) { return b.size() >= length; }))
      return;
    body.resize(length);
    return reply(socket, 200, "application/json", invoke(h, body));
  }
  if (req->method != "GET" && req->method != "HEAD")
    return reply(socket, 405, "text/plain", "method not allowed");
  if (path == "/__vx/events") {
    if (!webhost::constant_time_equal(webhost::query_param(req->target, "token"), h.token))
      return reply(socket, 403, "text/plain", "forbidden");
    auto client = std::make_shared<SseClient>(std::move(socket));
    {
      std::lock_guard lk(client->mu);
      asio::write(
          client->socket,
          asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                   "Cache-Control: no-store\r\nConnection: keep-alive\r\n"
                                   "Content-Security-Policy: frame-ancestors 'none'\r\n\r\n: open\n\n")),
          ec);
    }
    if (ec) return;
    h.sink->add(client);
    // Hold the thread until the browser goes away.
    char c;
    client->socket.set_option(asio::socket_base::keep_alive(true));
    while (!ec) client->socket.read_some(asio::buffer(&c, 1), ec);
    std::lock_guard lk(client->mu);
    client->alive = false;
    return;
  }
  if (path == "/__vx/bridge.js")
    return reply(socket, 200, "text/javascript", assets::browser_bridge_script());
  auto r = assets::resolve_asset(*h.config.assets, req->target, h.config.csp_production);
  std::map<std::string, std::string> extra;
  if (r.csp) extra["Content-Security-Policy"] = *r.csp + "; " + std::string(webhost::kNoFraming);
  if (req->method == "HEAD")
    return send_all(socket, webhost::response_head(r.status, r.mime, r.body.size(), extra), "");
  reply(socket, r.status, r.mime, r.body, extra);
}

std::string make_token() {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) {
    std::fprintf(stderr, "vextorin-webhost: no random source\n");
    std::exit(1);
  }
  std::string t;
  for (unsigned char b : raw) t += fmt::format("{:02x}", b);
  return t;
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  vx::raise_open_file_limit();
  static Host h;
  h.sink = std::make_shared<SseSink>();
  register_all_commands(h.catalogue);
  h.app = make_app(h.catalogue, h.sink);
  h.dispatcher = std::make_unique<Dispatcher>(h.app, h.catalogue);
  h.config = config::build_app_context(assets::embedded_assets());
  h.token = make_token();

  static asio::io_context io;
  static tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  h.port = acceptor.local_endpoint().port();
  std::printf("VEXTORIN_WEBHOST http://127.0.0.1:%u/ %s\n", h.port, h.token.c_str());
  std::fflush(stdout);

  static Slots slots;
  // The accept loop never returns, so it keeps a worker of its own.
  Runtime::get().spawn_resident([] {
    for (;;) {
      asio::error_code ec;
      tcp::socket s(io);
      acceptor.accept(s, ec);
      if (ec) {
        // Out of descriptors the next accept fails at once too: pause rather
        // than spin while connections end and give theirs back.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      auto slot = slots.admit(s.native_handle());
      if (!slot) {
        // Answered from the accepting thread without waiting on the peer.
        s.non_blocking(true, ec);
        std::string busy = "busy";
        asio::write(s, asio::buffer(webhost::response_head(503, "text/plain", busy.size()) + busy), ec);
        continue;
      }
      // A connection may stay open as long as its event stream is read.
      Runtime::get().spawn_long([s = std::make_shared<tcp::socket>(std::move(s)), slot] {
        // The slot goes back however serving ends.
        struct Release {
          Slots& slots;
          decltype(slot) held;
          ~Release() { slots.release(held); }
        } release{slots, slot};
        try {
          serve(h, *s, slots, slot);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "vextorin-webhost: a connection failed: %s\n", e.what());
        }
      });
    }
  });

  char buf[256];
  while (::read(0, buf, sizeof buf) > 0) {
  }
  std::fflush(stdout);
  ::_exit(0);
}
