/*
 * Answers SNMP requests over UDP with whatever a test's handler returns. A background thread takes
 * each datagram apart with Reader, records the request under the mutex, calls the handler and
 * sends back a response built by the encoding helpers. Values arrive from the handler already
 * encoded and go out unchanged, so a test can send malformed ones.
 */
#include "fake_agent.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

namespace vx::testkit {

namespace {

// Walks BER elements in place: the contents returned are views into the same buffer, which must
// outlive them, and nested elements get a Reader of their own.
struct Reader {
  std::string_view b;
  std::size_t pos = 0;
  // One TLV; throws on short data.
  std::pair<int, std::string_view> tlv() {
    if (pos + 2 > b.size()) throw std::runtime_error("short");
    int tag = static_cast<unsigned char>(b[pos++]);
    std::size_t len = static_cast<unsigned char>(b[pos++]);
    // Long form: the low bits count the length bytes that follow, so 82 01 2c gives 0x012c = 300.
    if (len & 0x80) {
      std::size_t n = len & 0x7f;
      len = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (pos >= b.size()) throw std::runtime_error("short");
        len = (len << 8) | static_cast<unsigned char>(b[pos++]);
      }
    }
    if (pos + len > b.size()) throw std::runtime_error("short");
    auto v = b.substr(pos, len);
    pos += len;
    return {tag, v};
  }
};

// Starting from -1 extends the sign: the single byte fe gives (-1 << 8) | 0xfe = -2. Empty content
// gives 0.
long decode_int(std::string_view v) {
  long x = (!v.empty() && (v[0] & 0x80)) ? -1 : 0;
  for (unsigned char c : v) x = (x << 8) | c;
  return x;
}

Oid decode_oid(std::string_view v) {
  Oid o;
  std::uint64_t acc = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    acc = (acc << 7) | (static_cast<unsigned char>(v[i]) & 0x7f);
    if (!(v[i] & 0x80)) {
      if (o.empty()) {
        // The first number packs two arcs as first * 40 + second, and only under 2 may the second
        // reach 40: 43 gives 1.3, 1079 gives 2.999.
        std::uint32_t first = acc < 80 ? static_cast<std::uint32_t>(acc / 40) : 2;
        o.push_back(first);
        o.push_back(static_cast<std::uint32_t>(acc - first * 40));
      } else {
        o.push_back(static_cast<std::uint32_t>(acc));
      }
      acc = 0;
    }
  }
  return o;
}

std::string tlv(int tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  std::size_t n = content.size();
  if (n < 128) {
    out.push_back(static_cast<char>(n));
  } else {
    std::string len;
    while (n) len.insert(len.begin(), static_cast<char>(n & 0xff)), n >>= 8;
    out.push_back(static_cast<char>(0x80 | len.size()));
    out += len;
  }
  return out + content;
}

// Takes v as eight bytes, so long must be 64 bits wide. -5 shrinks to fb, while 128 stays 00 80,
// or it would read as negative.
std::string encode_int(long v) {
  std::string out;
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<char>((v >> (i * 8)) & 0xff));
  // Minimal two's complement: drop leading bytes that only repeat the sign.
  while (out.size() > 1 && ((out[0] == '\0' && !(out[1] & 0x80)) || (out[0] == '\xff' && (out[1] & 0x80))))
    out.erase(0, 1);
  return tlv(0x02, out);
}

std::string encode_oid(const Oid& o) {
  std::string out;
  // Seven bits a byte, with the top bit set on all but the last: 8072 becomes bf 08.
  auto arc = [&](std::uint64_t v) {
    std::string bytes(1, static_cast<char>(v & 0x7f));
    while (v >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7f)));
    out += bytes;
  };
  // The OID needs at least two arcs here.
  arc(static_cast<std::uint64_t>(o[0]) * 40 + o[1]);
  for (std::size_t i = 2; i < o.size(); ++i) arc(o[i]);
  return tlv(0x06, out);
}

}  // namespace

std::string FakeAgent::octets(const std::string& s) { return tlv(0x04, s); }
std::string FakeAgent::integer(long v) { return encode_int(v); }
std::string FakeAgent::no_such_object() { return tlv(0x80, ""); }
std::string FakeAgent::end_of_mib_view() { return tlv(0x82, ""); }

FakeAgent::FakeAgent(const std::string& ip, int port, Reply reply) : reply_(std::move(reply)) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("fake agent bind");
  // Started last, once the socket is bound and reply_ is set; a request sent right after
  // construction waits in the socket.
  thread_ = std::thread([this] { run(); });
}

// The thread notices stop_ once its poll of at most 50 ms ends. The socket is closed after the
// join because run() uses it until then.
FakeAgent::~FakeAgent() {
  stop_ = true;
  thread_.join();
  ::close(fd_);
}

std::vector<FakeRequest> FakeAgent::requests() const {
  std::lock_guard lk(mu_);
  return requests_;
}

void FakeAgent::run() {
  char buf[65536];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) continue;
    try {
      Reader msg{std::string_view(buf, static_cast<std::size_t>(n))};
      Reader top{msg.tlv().second};
      long version = decode_int(top.tlv().second);
      FakeRequest req;
      req.community = std::string(top.tlv().second);
      auto [pdu_tag, pdu_body] = top.tlv();
      req.pdu_type = pdu_tag;
      Reader pdu{pdu_body};
      long request_id = decode_int(pdu.tlv().second);
      // Two integers the agent ignores: error status and index in a get, non-repeaters and
      // max-repetitions in a bulk request.
      pdu.tlv();
      pdu.tlv();
      Reader list{pdu.tlv().second};
      while (list.pos < list.b.size()) {
        Reader vb{list.tlv().second};
        req.oids.push_back(decode_oid(vb.tlv().second));
      }
      {
        // Recorded before the handler runs, so dropped requests are listed too.
        std::lock_guard lk(mu_);
        requests_.push_back(req);
      }
      auto bindings = reply_(req);
      if (!bindings) continue;
      std::string vbs;
      for (const auto& b : *bindings) vbs += tlv(0x30, encode_oid(b.oid) + b.value);
      // The request id is echoed because a client matches replies by it; both error fields are
      // zero.
      std::string body = encode_int(request_id) + encode_int(0) + encode_int(0) + tlv(0x30, vbs);
      std::string out = tlv(0x30, encode_int(version) + tlv(0x04, req.community) + tlv(0xA2, body));
      ::sendto(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    } catch (const std::exception&) {
      // not a message we understand: drop it
    }
  }
}

}  // namespace vx::testkit
