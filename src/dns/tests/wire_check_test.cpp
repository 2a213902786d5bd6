// Replies judged on their raw bytes before the decoder sees them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dns/exchange.hpp"
#include "dns/wire_check.hpp"

using namespace vx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of v, high byte first as DNS sends them, so 0x1234 becomes 0x12, 0x34.
void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// Six 16-bit fields make the 12-byte header. The counts are written as given, not checked against
// what follows, so a case can claim more records than it holds.
Bytes header(unsigned id, unsigned flags, unsigned qd, unsigned an, unsigned ns, unsigned ar) {
  Bytes b;
  for (unsigned v : {id, flags, qd, an, ns, ar}) put16(b, v);
  return b;
}

// Turns dotted text into length-prefixed labels and a closing zero: "mail.test." becomes 4 mail 4
// test 0. The text must end in a dot, because each label is measured up to the next one. Label
// lengths are not checked.
Bytes name(const std::string& dotted) {
  Bytes b;
  // For the root, starting past the lone dot skips the loop and leaves just the zero byte.
  std::size_t start = dotted == "." ? 1 : 0;
  while (start < dotted.size()) {
    auto dot = dotted.find('.', start);
    b.push_back(static_cast<std::uint8_t>(dot - start));
    b.insert(b.end(), dotted.begin() + start, dotted.begin() + dot);
    start = dot + 1;
  }
  b.push_back(0);
  return b;
}

// Takes the left side by value, so a shared piece such as kPtr is never changed when messages are
// built from it.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The default name takes 18 bytes, and type and class 4 more, so the question is 22 bytes long.
Bytes question(const std::string& dotted = "www.example.test.", unsigned type = 1) {
  Bytes b = name(dotted);
  put16(b, type);
  put16(b, 1);
  return b;
}

// A record: owner, type, class IN, TTL 60, then `rdata` with its length.
Bytes record(const Bytes& owner, unsigned type, const Bytes& rdata, int length = -1) {
  Bytes b = owner;
  put16(b, type);
  // An OPT record (type 41) carries a UDP payload size where other records have their class.
  put16(b, type == 41 ? 1232 : 1);
  b.insert(b.end(), {0, 0, 0, 60});
  // A length of 0 or more overrides the true size, which lets a case state 40 bytes while
  // supplying 4.
  put16(b, length < 0 ? static_cast<unsigned>(rdata.size()) : static_cast<unsigned>(length));
  return b + rdata;
}

// The two top bits mark a pointer and the rest is offset 12, right after the header. It works only
// in messages whose question starts there.
const Bytes kPtr = {0xC0, 0x0C};  // the question's name
const Bytes kAddr = {192, 0, 2, 1};

// Fills the TSIG fields exactly in 17 bytes: a root name, a 6-byte time, then five 16-bit values,
// of which the two data lengths are zero. Bytes(6, 0) needs its parentheses, as braces would give
// the two bytes 6 and 0.
Bytes tsig_rdata() { return name(".") + Bytes(6, 0) + Bytes{1, 44, 0, 0, 0x12, 0x34, 0, 0, 0, 0}; }

// The deep free releases the name's bytes together with the ldns_rdf that points to them.
struct RdfFree {
  void operator()(ldns_rdf* r) const { ldns_rdf_deep_free(r); }
};

}  // namespace

TEST(DnsWire, WholeMessagesAndWhatIsRefused) {
  const Bytes ok = header(0x1234, 0x8180, 1, 2, 0, 0) + question() + record(kPtr, 1, kAddr) +
                   record(kPtr, 16, Bytes{3, 'a', 'b', 'c', 1, 'd'});
  struct Case {
    const char* what;
    Bytes msg;
    bool whole;
  };
  std::string long_name;
  // Each 60-byte label is legal by itself, so only the total can refuse the name: four labels
  // count 1 + 4 * 61 = 245, and the fifth brings it to 306, over 255.
  for (int i = 0; i < 5; ++i) long_name.append(60, 'a').push_back('.');
  // With the default question the first record starts at offset 12 + 22 = 34. The forward
  // pointer's target, 0x30 or 48, lies beyond that, so changing the default name means checking
  // the pointer offsets again.
  const std::vector<Case> cases = {
      {"two answers", ok, true},
      {"second answer cut", Bytes(ok.begin(), ok.end() - 3), false},
      {"second answer's header cut",
       header(0x1234, 0x8180, 1, 2, 0, 0) + question() + record(kPtr, 1, kAddr) +
           Bytes{0xC0, 0x0C, 0, 1, 0, 1, 0},
       false},
      {"record longer than the message",
       header(1, 0x8180, 1, 1, 0, 0) + question() + record(kPtr, 1, kAddr, 40), false},
      {"address of 5 bytes", header(1, 0x8180, 1, 1, 0, 0) + question() + record(kPtr, 1, {1, 2, 3, 4, 5}),
       false},
      {"text whose string runs past its record",
       header(1, 0x8180, 1, 1, 0, 0) + question() + record(kPtr, 16, {9, 'a'}), false},
      {"MX", header(1, 0x8180, 1, 1, 0, 0) + question() + record(kPtr, 15, Bytes{0, 10} + name("mail.test.")),
       true},
      {"MX whose name runs past its record",
       header(1, 0x8180, 1, 1, 0, 0) + question() + record(kPtr, 15, Bytes{0, 10} + name("mail.test."), 5) +
           Bytes{},
       false},
      {"MX name cut", header(1, 0x8180, 1, 1, 0, 0) + question() + record(kPtr, 15, {0, 10, 4, 'm', 'a'}),
       false},
      {"pointer to itself", header(1, 0x8180, 1, 1, 0, 0) + question() + record({0xC0, 0x21}, 1, kAddr),
       false},
      {"pointer forward", header(1, 0x8180, 1, 1, 0, 0) + question() + record({0xC0, 0x30}, 1, kAddr), false},
      {"pointer into the header", header(1, 0x8180, 1, 1, 0, 0) + question() + record({0xC0, 0x02}, 1, kAddr),
       false},
      {"pointer loop", header(1, 0x8180, 1, 1, 0, 0) + Bytes{0xC0, 0x0C, 0, 1, 0, 1} + record(kPtr, 1, kAddr),
       false},
      {"name longer than 255", header(1, 0x8180, 1, 0, 0, 0) + question(long_name), false},
      {"label type 0x40", header(1, 0x8180, 1, 0, 0, 0) + Bytes{0x41, 'a', 0, 0, 1, 0, 1}, false},
      {"header only", header(1, 0x8180, 0, 0, 0, 0), true},
      {"header cut", Bytes{0x12, 0x34, 0x81}, false},
      {"one OPT", header(1, 0x8180, 1, 0, 0, 1) + question() + record(name("."), 41, {}), true},
      {"two OPTs",
       header(1, 0x8180, 1, 0, 0, 2) + question() + record(name("."), 41, {}) + record(name("."), 41, {}),
       false},
      {"TSIG last",
       header(1, 0x8180, 1, 0, 0, 2) + question() + record(name("."), 41, {}) +
           record(name("k."), 250, tsig_rdata()),
       true},
      {"two TSIGs",
       header(1, 0x8180, 1, 0, 0, 2) + question() + record(name("k."), 250, tsig_rdata()) +
           record(name("k."), 250, tsig_rdata()),
       false},
      {"TSIG cut", header(1, 0x8180, 1, 0, 0, 1) + question() + record(name("k."), 250, Bytes{0, 0, 0}),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dns_message_well_formed(c.msg), c.whole) << c.what;
    // The decoder takes every message judged whole.
    ldns_pkt* pkt = nullptr;
    auto status = ldns_wire2pkt(&pkt, c.msg.data(), c.msg.size());
    // The demand goes one way: a message judged not whole may still decode, since the check can be
    // stricter than the decoder.
    if (c.whole) {
      EXPECT_EQ(status, LDNS_STATUS_OK) << c.what;
    }
    if (status == LDNS_STATUS_OK) ldns_pkt_free(pkt);
  }
}

TEST(DnsWire, ReplyMatchesTheQuestionOnRawBytes) {
  std::unique_ptr<ldns_rdf, RdfFree> www(ldns_dname_new_frm_str("www.example.test."));
  const Bytes q = question();
  const Bytes body = q + record(kPtr, 1, kAddr);
  struct Case {
    const char* what;
    Bytes msg;
    bool matches;
  };
  // The flags pick the branch: 0x0100 lacks the response bit 0x8000, 0x8980 has an opcode bit
  // within 0x7800, and 0x8183 has error code 3, which excuses a missing question.
  const std::vector<Case> cases = {
      {"the answer", header(0x1234, 0x8180, 1, 1, 0, 0) + body, true},
      {"other letter case", header(0x1234, 0x8180, 1, 0, 0, 0) + question("WwW.Example.TEST."), true},
      {"other id", header(0x1235, 0x8180, 1, 1, 0, 0) + body, false},
      {"a query, not a response", header(0x1234, 0x0100, 1, 1, 0, 0) + body, false},
      {"another opcode", header(0x1234, 0x8980, 1, 1, 0, 0) + body, false},
      {"another name", header(0x1234, 0x8180, 1, 0, 0, 0) + question("ww.example.test."), false},
      {"another type", header(0x1234, 0x8180, 1, 0, 0, 0) + question("www.example.test.", 28), false},
      {"two questions", header(0x1234, 0x8180, 2, 0, 0, 0) + question() + question(), false},
      {"error without a question", header(0x1234, 0x8183, 0, 0, 0, 0), true},
      {"success without a question", header(0x1234, 0x8180, 0, 0, 0, 0), false},
      {"question cut", header(0x1234, 0x8180, 1, 0, 0, 0) + Bytes(q.begin(), q.end() - 1), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(raw_reply_matches(c.msg, 0x1234, www.get(), LDNS_RR_TYPE_A), c.matches) << c.what;

  // Whole path: a reply whose second answer is cut never reaches the decoder.
  Bytes whole = header(0x1234, 0x8180, 1, 2, 0, 0) + body + record(kPtr, 1, kAddr);
  auto pkt = decode_reply(whole, 0x1234, www.get(), LDNS_RR_TYPE_A);
  // Stops the test here on failure, because the next line reads through pkt.
  ASSERT_TRUE(pkt);
  EXPECT_EQ(ldns_rr_list_rr_count(ldns_pkt_answer(pkt.get())), 2u);
  // Two bytes of the last address are gone while its length still says 4. The header and question
  // are intact, so raw_reply_matches alone would accept this reply.
  EXPECT_FALSE(decode_reply(Bytes(whole.begin(), whole.end() - 2), 0x1234, www.get(), LDNS_RR_TYPE_A));
}
