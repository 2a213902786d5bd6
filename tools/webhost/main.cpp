// vextorin-webhost: the embedded front end and the command channel for a
// browser, on 127.0.0.1 only, guarded by a random per-run token.
//
// Prints "VEXTORIN_WEBHOST http://127.0.0.1:<port>/ <token>" and serves
// until standard input closes.
//   POST /__vx/invoke      X-Vextorin-Token, {"cmd", "args"} -> {"ok"} | {"err"}
//   GET  /__vx/events?token=...   Server-Sent Events {"event", "payload"}
//   GET  /__vx/bridge.js   the bridge for browsers
//   GET  anything else     the embedded assets, HTML under the production policy
#include <atomic>
#include <csignal>
#include <cstdio>
#include <future>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include <openssl/rand.h>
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
#include "http.hpp"
#include "util/json.hpp"

using asio::ip::tcp;
using namespace vx;

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 64 * 1024 * 1024;
// One thread per connection, so the connections are bounded: past the bound
// a connection gets 503 at once.
constexpr int kMaxConnections = 64;
// The head of a request must arrive within this; idle sockets do not hold a
// slot for long.
constexpr int kHeadSeconds = 10;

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
  std::string err;
  auto parsed = parse_json(body, &err);
  auto fail = [](const std::string& text) { return "{\"err\":" + dump_json(Json(text)) + "}"; };
  if (!parsed) return fail("not JSON: " + err);
  const Json& msg = parsed->value;
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string())
    return fail("a call needs \"cmd\" as a string");
  CommandCall call;
  call.name = msg["cmd"].get<std::string>();
  call.payload = msg.contains("args") && msg["args"].is_object() ? msg["args"] : Json::object();
  for (const auto& d : parsed->duplicate_keys)
    if (d.rfind("/args/", 0) == 0) call.duplicate_keys.insert(d.substr(5));
  auto done = std::make_shared<std::promise<Answer>>();
  auto answer = done->get_future();
  call.responder = [done](Answer a) { done->set_value(std::move(a)); };
  h.dispatcher->dispatch(std::move(call));
  Answer a = answer.get();
  if (a.ok) return "{\"ok\":" + dump_json(a.value) + "}";
  return fail(a.error);
}

void serve(Host& h, tcp::socket socket) {
  timeval tv{kHeadSeconds, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  asio::streambuf buf(kMaxHead + 4);
  asio::error_code ec;
  std::size_t n = asio::read_until(socket, buf, "\r\n\r\n", ec);
  if (ec) {
    if (ec == asio::error::not_found) reply(socket, 413, "text/plain", "request head too large");
    return;
  }
  std::string head(asio::buffers_begin(buf.data()), asio::buffers_begin(buf.data()) + n);
  buf.consume(n);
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
    std::string body(asio::buffers_begin(buf.data()), asio::buffers_end(buf.data()));
    if (body.size() < length) {
      std::string rest(length - body.size(), '\0');
      asio::read(socket, asio::buffer(rest), ec);
      if (ec) return;
      body += rest;
    }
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
    timeval none{0, 0};
    ::setsockopt(client->socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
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
  static Host h;
  h.sink = std::make_shared<SseSink>();
  h.app = make_app(h.sink);
  register_all_commands(h.catalogue);
  h.dispatcher = std::make_unique<Dispatcher>(h.app, h.catalogue);
  h.config = config::build_app_context(assets::embedded_assets());
  h.token = make_token();

  static asio::io_context io;
  static tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  h.port = acceptor.local_endpoint().port();
  std::printf("VEXTORIN_WEBHOST http://127.0.0.1:%u/ %s\n", h.port, h.token.c_str());
  std::fflush(stdout);

  static std::atomic<int> open_connections{0};
  std::thread([] {
    for (;;) {
      asio::error_code ec;
      tcp::socket s(io);
      acceptor.accept(s, ec);
      if (ec) continue;
      if (open_connections.load() >= kMaxConnections) {
        // Answered from the accepting thread without waiting on the peer.
        s.non_blocking(true, ec);
        std::string busy = "busy";
        asio::write(s, asio::buffer(webhost::response_head(503, "text/plain", busy.size()) + busy), ec);
        continue;
      }
      ++open_connections;
      std::thread([s = std::move(s)]() mutable {
        serve(h, std::move(s));
        --open_connections;
      }).detach();
    }
  }).detach();

  char buf[256];
  while (::read(0, buf, sizeof buf) > 0) {
  }
  std::fflush(stdout);
  ::_exit(0);
}
