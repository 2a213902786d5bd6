#pragma once
// One DNS question asked of a list of name servers: a fresh random id per
// datagram, a connected socket (so only the server's own address and port
// reach it), replies that do not match the question ignored until the wait
// ends, and a retry over TCP when the answer comes back truncated. The
// exchange waits on the lookup loop (core/lookup_loop.hpp): a question in
// flight holds no thread.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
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
  std::chrono::milliseconds timeout{5000};  // per attempt and server
  int attempts = 2;
  std::uint16_t edns_size = 1232;  // advertised UDP payload size
};

struct PktFree {
  void operator()(ldns_pkt* p) const { ldns_pkt_free(p); }
};
using PktPtr = std::unique_ptr<ldns_pkt, PktFree>;

struct ExchangeAnswer {
  PktPtr pkt;
  bool over_tcp = false;
};

// Asks, and gives `done` (on the lookup loop's thread) the first answer that
// matches the question, or why none came. Every wait ends by `since` (when
// the question was asked) plus the whole allowance: each server's attempts
// times the per-attempt limit. Call on the lookup loop's thread.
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
