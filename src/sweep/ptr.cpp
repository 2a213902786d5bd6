#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <random>
#include <utility>

#include "dns/ldns.hpp"
#include "dns/wire_check.hpp"
#include "sweep/sweep_parts.hpp"
#include "util/deadline.hpp"
#include "util/open_files.hpp"

namespace vx {

std::optional<std::vector<SockAddr>> system_name_servers() {
  ldns_resolver* res = nullptr;
  if (ldns_resolver_new_frm_file(&res, nullptr) != LDNS_STATUS_OK || !res) return std::nullopt;
  std::vector<SockAddr> out;
  ldns_rdf** list = ldns_resolver_nameservers(res);
  for (std::size_t i = 0; i < ldns_resolver_nameserver_count(res); ++i) {
    SockAddr a;
    std::size_t size = 0;
    sockaddr_storage* ss = ldns_rdf2native_sockaddr_storage(list[i], 53, &size);
    if (!ss) continue;
    std::memcpy(&a.ss, ss, size);
    a.len = static_cast<socklen_t>(size);
    LDNS_FREE(ss);
    out.push_back(a);
  }
  ldns_resolver_deep_free(res);
  if (out.empty()) return std::nullopt;
  return out;
}

namespace {

using Clock = std::chrono::steady_clock;

std::string ptr_name(std::uint32_t ip) {
  return std::to_string(ip & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) + "." +
         std::to_string((ip >> 16) & 0xFF) + "." + std::to_string(ip >> 24) + ".in-addr.arpa.";
}

std::vector<std::uint8_t> ptr_query(std::uint32_t ip, std::uint16_t id) {
  std::vector<std::uint8_t> out;
  ldns_rdf* name = ldns_dname_new_frm_str(ptr_name(ip).c_str());
  if (!name) return out;
  ldns_pkt* pkt = ldns_pkt_query_new(name, LDNS_RR_TYPE_PTR, LDNS_RR_CLASS_IN, LDNS_RD);
  if (!pkt) return out;
  ldns_pkt_set_id(pkt, id);
  std::uint8_t* wire = nullptr;
  std::size_t size = 0;
  if (ldns_pkt2wire(&wire, pkt, &size) == LDNS_STATUS_OK) out.assign(wire, wire + size);
  LDNS_FREE(wire);
  ldns_pkt_free(pkt);
  return out;
}

}  // namespace

std::optional<std::optional<std::string>> read_ptr_reply(ByteView reply, std::uint16_t id, std::uint32_t ip) {
  ldns_rdf* name = ldns_dname_new_frm_str(ptr_name(ip).c_str());
  if (!name) return std::nullopt;
  // Junk, replies to other questions and broken messages never reach ldns.
  bool ours = raw_reply_matches(reply, id, name, LDNS_RR_TYPE_PTR) && dns_message_well_formed(reply);
  ldns_rdf_deep_free(name);
  ldns_pkt* pkt = nullptr;
  if (!ours || ldns_wire2pkt(&pkt, reply.data(), reply.size()) != LDNS_STATUS_OK) return std::nullopt;
  std::optional<std::optional<std::string>> out;
  out.emplace();
  ldns_rr_list* answers = ldns_pkt_answer(pkt);
  for (std::size_t i = 0; answers && i < ldns_rr_list_rr_count(answers); ++i) {
    ldns_rr* rr = ldns_rr_list_rr(answers, i);
    if (ldns_rr_get_type(rr) != LDNS_RR_TYPE_PTR || ldns_rr_rd_count(rr) < 1) continue;
    ldns_rdf* data = ldns_rr_rdf(rr, 0);
    if (char* text = data ? ldns_rdf2str(data) : nullptr) {
      std::string s = text;
      LDNS_FREE(text);
      while (!s.empty() && s.back() == '.') s.pop_back();
      out->emplace(std::move(s));
    }
    break;
  }
  ldns_pkt_free(pkt);
  return out;
}

namespace {

struct Query {
  int fd = -1;
  std::size_t host;
  std::size_t server;
  std::uint16_t id;
  Clock::time_point deadline;
};

}  // namespace

std::vector<std::optional<std::string>> reverse_names(const std::vector<SockAddr>& servers,
                                                      const std::vector<std::uint32_t>& hosts,
                                                      std::size_t in_flight,
                                                      std::chrono::milliseconds limit) {
  std::vector<std::optional<std::string>> names(hosts.size());
  if (servers.empty()) return names;
  std::mt19937 rng{std::random_device{}()};
  std::size_t next = 0;
  std::vector<Query> live;
  // Sockets are shared with the sweep's probes and the other tools: at most
  // half of the descriptors free, and fewer once they run short.
  // Fewer at once take no longer than all of them would have: questions not
  // sent by then leave their names out.
  const auto rounds = static_cast<long>((hosts.size() + in_flight - 1) / std::max<std::size_t>(in_flight, 1));
  const Clock::time_point all_by = Clock::now() + limit * rounds;
  in_flight = descriptor_share(in_flight);
  bool short_of_sockets = false;

  // Sends host h's query to server s on a fresh connected socket; false when
  // it cannot be sent (then the next server is tried), or when no socket can
  // be had (`short_of_sockets`).
  auto send_to = [&](Query& q) {
    while (q.server < servers.size()) {
      const SockAddr& to = servers[q.server];
      q.fd = ::socket(to.ss.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (q.fd < 0 && is_resource_error(errno)) {
        short_of_sockets = true;
        return false;
      }
      if (q.fd >= 0 && ::connect(q.fd, reinterpret_cast<const sockaddr*>(&to.ss), to.len) == 0) {
        auto wire = ptr_query(hosts[q.host], q.id);
        if (!wire.empty() && ::send(q.fd, wire.data(), wire.size(), 0) == static_cast<ssize_t>(wire.size()))
          return true;
      }
      if (q.fd >= 0) ::close(q.fd);
      q.fd = -1;
      ++q.server;
    }
    return false;
  };

  while (next < hosts.size() || !live.empty()) {
    while (live.size() < in_flight && next < hosts.size()) {
      auto now = Clock::now();
      if (now >= all_by) {
        next = hosts.size();
        break;
      }
      Query q{-1, next++, 0, static_cast<std::uint16_t>(rng()), std::min(now + limit, all_by)};
      if (send_to(q)) {
        live.push_back(q);
      } else if (std::exchange(short_of_sockets, false) && !live.empty()) {
        // Asked again once some of those in flight are answered.
        --next;
        in_flight = std::max<std::size_t>(1, live.size() / 2);
        break;
      }
    }
    if (live.empty()) continue;
    std::vector<pollfd> fds;
    auto nearest = live.front().deadline;
    for (const auto& q : live) {
      fds.push_back({q.fd, POLLIN, 0});
      nearest = std::min(nearest, q.deadline);
    }
    int rc = ::poll(fds.data(), fds.size(), poll_ms_until(nearest));
    auto now = Clock::now();
    std::vector<Query> still;
    for (std::size_t i = 0; i < live.size(); ++i) {
      Query q = live[i];
      bool done = false;
      if (rc > 0 && fds[i].revents) {
        std::uint8_t buf[4096];
        ssize_t n = ::recv(q.fd, buf, sizeof buf, 0);
        if (n >= 0) {
          if (auto r = read_ptr_reply(ByteView(buf, static_cast<std::size_t>(n)), q.id, hosts[q.host])) {
            names[q.host] = *r;
            done = true;
          }
        } else if (errno != EAGAIN && errno != EINTR) {
          // Refused or unreachable: the next server, within the same limit.
          ::close(q.fd);
          q.fd = -1;
          ++q.server;
          if (!send_to(q)) {
            live[i].fd = -1;
            continue;
          }
        }
      }
      if (!done && now >= q.deadline) done = true;
      if (done) {
        ::close(q.fd);
      } else {
        still.push_back(q);
      }
    }
    live.swap(still);
  }
  return names;
}

}  // namespace vx
