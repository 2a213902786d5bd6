#pragma once
// One DNS question asked of a list of name servers: a fresh random id per
// datagram, a connected socket (so only the server's own address and port
// reach it), replies that do not match the question ignored until the wait
// ends, and a retry over TCP when the answer comes back truncated. The
// exchange waits on the lookup loop (core/lookup_loop.hpp): a question in
// flight holds no thread.
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dns/ldns.hpp"
#include "util/byte_reader.hpp"
#include "util/result.hpp"

namespace vx {

struct NameServer {
  sockaddr_storage addr{};
  socklen_t len = 0;
  std::string text;  // the address as shown in texts
};

// A name server from an A or AAAA rdf (as the resolver configuration holds them).
bool name_server_from_rdf(const ldns_rdf* rdf, std::uint16_t port, NameServer& out);
// A name server from raw address bytes of `family`.
NameServer name_server_from_bytes(int family, const unsigned char* bytes, std::uint16_t port);

struct ExchangeSettings {
  // Per attempt of the first server; the others' follow the C library's
  // scale (exchange_wait).
  std::chrono::milliseconds timeout{5000};
  int attempts = 2;
  std::size_t first = 0;  // the server asked first (resolv.conf's rotate)
  // The call's whole allowance, counted from `since` (dns_exchange): every
  // name a call asks ends by then, whatever the servers and attempts add up to.
  std::chrono::milliseconds limit{10000};
  std::uint16_t edns_size = 1232;  // advertised UDP payload size
};

// A failure's text: the system's own for a system error.
std::string failure_text(const std::exception& e);

// How long one attempt waits for server `index` of `count`: as the C
// library's resolver does, the timeout for the first, (timeout << index) /
// count for the others, never under one second.
std::chrono::milliseconds exchange_wait(const ExchangeSettings& s, std::size_t index, std::size_t count);
// One exchange's allowance: every attempt of every server, within the limit.
std::chrono::milliseconds exchange_limit(const ExchangeSettings& s, std::size_t count);

struct PktFree {
  void operator()(ldns_pkt* p) const { ldns_pkt_free(p); }
};
using PktPtr = std::unique_ptr<ldns_pkt, PktFree>;

struct ExchangeAnswer {
  PktPtr pkt;
  bool over_tcp = false;
};

// Asks, and gives `done` (on the lookup loop's thread) the first answer that
// matches the question, or why none came, once: a failure of its own
// (memory, descriptors) is an answer too. Every wait ends by exchange_limit
// from now, and by `since` (when the call was asked) plus the settings'
// limit. Call on the lookup loop's thread.
void dns_exchange(std::vector<NameServer> servers, const ldns_rdf* name, ldns_rr_type type,
                  const ExchangeSettings& settings, std::chrono::steady_clock::time_point since,
                  std::function<void(Result<ExchangeAnswer>)> done);

// The reply `bytes` decoded, when it answers the query `id` for (name, IN,
// type); null for anything else. The raw bytes are checked first.
PktPtr decode_reply(ByteView bytes, std::uint16_t id, const ldns_rdf* name, ldns_rr_type type);

// Whether `reply` answers the query with `id` for (name, type, IN): a
// response (QR set) to a standard query with that id, whose question section
// is that question. Error answers may come without a question section.
bool dns_reply_matches(const ldns_pkt* reply, std::uint16_t id, const ldns_rdf* name, ldns_rr_type type);

}  // namespace vx
