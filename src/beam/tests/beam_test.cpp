#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "beam/beam.hpp"
#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "testkit/testkit.hpp"
#include "util/json.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

std::optional<BeamAnnouncement> ann(const std::string& text) {
  return parse_announcement({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// One loopback sender: accepts one peer, writes `bytes`, then closes (or
// holds the connection open for `hold`).
struct Sender {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::uint16_t port = 0;
  std::thread t;
  Sender(std::string bytes, std::chrono::milliseconds hold = 0ms) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    t = std::thread([this, bytes = std::move(bytes), hold] {
      int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) return;
      std::string request(kBeamRequest.size(), '\0');
      if (::recv(c, request.data(), request.size(), MSG_WAITALL) != static_cast<ssize_t>(request.size()) ||
          request != kBeamRequest) {
        ::close(c);
        return;
      }
      std::size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = ::send(c, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += n;
      }
      std::this_thread::sleep_for(hold);
      ::close(c);
    });
  }
  ~Sender() {
    ::shutdown(fd, SHUT_RDWR);
    t.join();
    ::close(fd);
  }
};

// A payload as a share sends it.
std::string framed(const std::string& payload) { return build_payload_header(payload) + payload; }

// The pull's error text; empty when it succeeded.
std::string pull_error(const std::string& ip, std::uint16_t port, std::chrono::milliseconds limit = 5s) {
  auto pulled = beam_pull(ip, port, limit);
  return pulled ? "" : pulled.error().text;
}

// The pulled payload; a failed pull fails the test.
std::string pulled(const std::string& ip, std::uint16_t port) {
  auto r = beam_pull(ip, port);
  EXPECT_TRUE(r) << r.error().text;
  return r ? *r : "<failed>";
}

}  // namespace

TEST(BeamWire, AnnouncementRoundTripAndForm) {
  EXPECT_EQ(build_announcement("Desk \"A\"\\\n\x01é", 8282),
            "{\"name\":\"Desk \\\"A\\\"\\\\\\n\\u0001é\",\"port\":8282}");
  auto a = ann(build_announcement("Desk é", 40000));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "Desk é");
  EXPECT_EQ(a->port, 40000);
}

TEST(BeamWire, AnnouncementValidation) {
  std::string n255(255, 'x'), n256(256, 'x'), two_byte_128;
  for (int i = 0; i < 128; ++i) two_byte_128 += "é";
  struct {
    std::string text;
    bool reported;
  } rows[] = {
      {R"({"name":"","port":1})", false},
      {"{\"name\":\"" + n255 + "\",\"port\":1}", true},
      {"{\"name\":\"" + n256 + "\",\"port\":1}", false},
      {"{\"name\":\"" + two_byte_128 + "\",\"port\":1}", false},
      {R"({"name":"a","port":0})", false},
      {R"({"name":"a","port":1})", true},
      {R"({"name":"a","port":65535})", true},
      {R"({"name":"a","port":65536})", false},
      {R"({"name":"a","port":-1})", false},
      {R"({"name":"a","port":8282.0})", false},
      {R"({"name":"a","port":8.282e3})", false},
      {R"({"name":"a","port":"8282"})", false},
      {R"({"name":5,"port":1})", false},
      {R"({"port":1})", false},
      {R"(["a",1])", false},
      {"not json", false},
      {R"({"name":"a","port":1}x)", false},
      {" \t{\"name\":\"a\",\"port\":1,\"other\":[]}\r\n", true},
      {"{\"name\":\"\xff\",\"port\":1}", false},
      {R"({"name":"a","port":1,"port":2})", false},
      {R"({"name":"a","name":"b","port":1})", false},
      {R"({"name":"a","port":1,"x":)" + std::string(kMaxJsonDepth - 1, '[') +
           std::string(kMaxJsonDepth - 1, ']') + "}",
       true},
      {R"({"name":"a","port":1,"x":)" + std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']') +
           "}",
       false},
  };
  for (const auto& r : rows) EXPECT_EQ(ann(r.text).has_value(), r.reported) << r.text;
}

TEST(BeamPull, SizesAndTexts) {
  {
    Sender s(framed(std::string(kBeamMaxPayload, 'a')));
    EXPECT_EQ(pulled("127.0.0.1", s.port).size(), kBeamMaxPayload);
  }
  {
    std::string big(kBeamMaxPayload + 1, 'a');
    Sender s(framed(big));
    EXPECT_EQ(pull_error("127.0.0.1", s.port),
              "payload from sender exceeds maximum allowed size of 4194304 bytes");
  }
  {
    Sender s(framed(""));
    EXPECT_EQ(pulled("localhost", s.port), "");
  }
  {
    Sender s(framed("caf\xc3"));
    EXPECT_EQ(pull_error("127.0.0.1", s.port),
              "invalid UTF-8 payload received: incomplete utf-8 byte sequence from index 3");
  }
  {
    Sender s(framed("x\xfe"));
    EXPECT_EQ(pull_error("127.0.0.1", s.port),
              "invalid UTF-8 payload received: invalid utf-8 sequence of 1 bytes from index 1");
  }
  {
    Sender s(framed("whole").substr(0, 60), 800ms);
    EXPECT_EQ(pull_error("127.0.0.1", s.port, 300ms),
              "timed out reading payload from sender at 127.0.0.1:" + std::to_string(s.port));
  }
  std::uint16_t closed;
  {
    Sender s(framed(""));
    closed = s.port;
    (void)pulled("127.0.0.1", s.port);
  }
  EXPECT_EQ(pull_error("127.0.0.1", closed),
            "failed to connect to sender at 127.0.0.1:" + std::to_string(closed) +
                ": Connection refused (os error 111)");
}

TEST(BeamWire, PayloadHeader) {
  EXPECT_EQ(build_payload_header("abc"),
            "BEAM-PAYLOAD 3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
  auto h = parse_payload_header("BEAM-PAYLOAD 0 " + beam_sha256_hex(""));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->length, 0u);
  EXPECT_EQ(h->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  std::string hex(64, 'a');
  for (const std::string& bad :
       {std::string("BEAM-PAYLOAD 3"), "BEAM-PAYLOAD  " + hex, "BEAM-PAYLOAD 03 " + hex,
        "BEAM-PAYLOAD -3 " + hex, "BEAM-PAYLOAD 3x " + hex, "BEAM-PAYLOAD 3 " + hex + "a",
        "BEAM-PAYLOAD 3 " + std::string(64, 'A'), "BEAM-PAYLOAD 99999999999999999999 " + hex,
        std::string("hello"), std::string()})
    EXPECT_FALSE(parse_payload_header(bad)) << bad;
}

// A payload that does not arrive whole is an error that says so, never a
// shorter or longer payload.
TEST(BeamPull, CutShortOrOverLongIsAnError) {
  const std::string body = "sealed payload";
  const std::string header = build_payload_header(body);
  struct Case {
    std::string sent;
    std::string
        error;  // after "transfer from sender at <where> was cut short: ", or whole when it starts with '!'
  };
  const Case cases[] = {
      {header + body.substr(0, 5), "5 of 14 bytes arrived"},
      {header, "0 of 14 bytes arrived"},
      {header + body + "x", "more than the 14 bytes announced arrived"},
      {header.substr(0, 20), "it ended before sending the payload"},
      {"", "it ended before sending the payload"},
      {"BEAM-PAYLOAD 14 " + std::string(64, '0') + "\n" + body,
       "!payload from sender at {} does not match its SHA-256 digest"},
      {body + "\n", "!sender at {} did not answer as a beam share"},
      {std::string(200, 'x'), "!sender at {} did not answer as a beam share"},
  };
  for (const auto& c : cases) {
    Sender s(c.sent);
    std::string where = "127.0.0.1:" + std::to_string(s.port);
    std::string want = c.error[0] == '!' ? fmt::format(fmt::runtime(c.error.substr(1)), where)
                                         : "transfer from sender at " + where + " was cut short: " + c.error;
    EXPECT_EQ(pull_error("127.0.0.1", s.port), want) << c.sent.substr(0, 40);
  }
}

TEST(BeamCommands, RefusedNamesAndIdleStops) {
  testkit::Harness h(register_beam_commands);
  for (const std::string& name : {std::string(), std::string(256, 'n')}) {
    auto a = h.call_json("beam_start_share", Json{{"payload", "p"}, {"name", name}});
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.error, "Share name must be 1 to 255 bytes long");
  }
  EXPECT_NE(h.call("beam_start_share", R"({"payload":"p"})").error.find("missing required key name"),
            std::string::npos);
  for (const char* cmd : {"beam_stop_share", "beam_stop_listening"}) {
    auto a = h.call(cmd);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, Json({{"stopped", false}}));
  }
}
