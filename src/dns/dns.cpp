#include "dns/dns.hpp"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "dns/answer_json.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

struct ResolverFree {
  void operator()(ldns_resolver* r) const { ldns_resolver_deep_free(r); }
};
struct PktFree {
  void operator()(ldns_pkt* p) const { ldns_pkt_free(p); }
};
struct RdfFree {
  void operator()(ldns_rdf* r) const { ldns_rdf_deep_free(r); }
};
struct ListFree {
  void operator()(ldns_rr_list* l) const { ldns_rr_list_deep_free(l); }
};
using Resolver = std::unique_ptr<ldns_resolver, ResolverFree>;
using Pkt = std::unique_ptr<ldns_pkt, PktFree>;
using Rdf = std::unique_ptr<ldns_rdf, RdfFree>;
using RrList = std::unique_ptr<ldns_rr_list, ListFree>;

constexpr std::array<const char*, 9> kTypes = {"A", "AAAA", "MX", "NS", "TXT", "SOA", "PTR", "CAA", "CNAME"};

std::string ldns_text(ldns_status s) {
  const char* t = ldns_get_errorstr_by_id(s);
  return t ? t : fmt::format("resolver error {}", static_cast<int>(s));
}

bool parse_ip(const std::string& text, int& family, unsigned char* bytes) {
  if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    family = AF_INET;
    return true;
  }
  if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    family = AF_INET6;
    return true;
  }
  return false;
}

// Default options every resolver gets: 5 s per attempt, 2 attempts.
void set_defaults(ldns_resolver* r) {
  ldns_resolver_set_timeout(r, timeval{5, 0});
  ldns_resolver_set_retrans(r, 5);
  ldns_resolver_set_retry(r, 2);
  ldns_resolver_set_random(r, false);
}

struct Choice {
  Resolver resolver;
  std::string label;
  bool search = false;
};

Choice server_resolver(const std::string& text, int family, const unsigned char* bytes) {
  Resolver r(ldns_resolver_new());
  if (!r) throw CommandError("Could not create a resolver");
  ldns_rdf* ns = family == AF_INET ? ldns_rdf_new_frm_data(LDNS_RDF_TYPE_A, 4, bytes)
                                   : ldns_rdf_new_frm_data(LDNS_RDF_TYPE_AAAA, 16, bytes);
  ldns_status s = ldns_resolver_push_nameserver(r.get(), ns);
  ldns_rdf_deep_free(ns);
  if (s != LDNS_STATUS_OK) throw CommandError(ldns_text(s));
  ldns_resolver_set_port(r.get(), 53);
  ldns_resolver_set_usevc(r.get(), false);
  ldns_resolver_set_fallback(r.get(), false);  // UDP only
  set_defaults(r.get());
  char buf[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family, bytes, buf, sizeof buf);
  (void)text;
  return Choice{std::move(r), fmt::format("{}:53 (UDP)", buf), false};
}

// What identifies one version of a file; a missing file is a version too.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return {};
  auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return {true, st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// The system resolver configuration and the hosts file, read once and
// again only when either file changes. A query borrows a resolver built
// from the configuration and gives it back, so queries in a row reuse one.
class SystemDns {
 public:
  struct Lease {
    Resolver resolver;
    std::uint64_t generation = 0;
  };

  // A resolver for the system configuration, or a thrown error text.
  Lease borrow() {
    std::lock_guard lk(mu_);
    refresh();
    if (!config_error_.empty()) throw CommandError(config_error_);
    if (!spare_.empty()) {
      Lease l{std::move(spare_.back()), generation_};
      spare_.pop_back();
      return l;
    }
    Resolver r(ldns_resolver_clone(config_.get()));
    if (!r) throw CommandError("Could not create a resolver");
    return Lease{std::move(r), generation_};
  }

  void give_back(Lease l) {
    std::lock_guard lk(mu_);
    if (l.generation == generation_ && spare_.size() < kSpare) spare_.push_back(std::move(l.resolver));
  }

  // Answers from the hosts file for A and AAAA questions, for every resolver.
  RrList hosts_answer(const std::string& name, ldns_rr_type type) {
    if (type != LDNS_RR_TYPE_A && type != LDNS_RR_TYPE_AAAA) return nullptr;
    std::string want = to_lower_ascii(name);
    if (want.empty() || want.back() != '.') want += '.';
    std::lock_guard lk(mu_);
    refresh();
    auto [from, to] = hosts_.equal_range(want);
    RrList out;
    for (auto it = from; it != to; ++it) {
      if (ldns_rr_get_type(it->second) != type) continue;
      if (!out) out.reset(ldns_rr_list_new());
      ldns_rr_list_push_rr(out.get(), ldns_rr_clone(it->second));
    }
    return out;
  }

 private:
  static constexpr std::size_t kSpare = 8;

  void refresh() {
    FileStamp conf = stamp_of(LDNS_RESOLV_CONF);
    if (!loaded_ || conf != conf_stamp_) load_config(conf);
    FileStamp hosts = stamp_of(LDNS_RESOLV_HOSTS);
    if (!loaded_ || hosts != hosts_stamp_) load_hosts(hosts);
    loaded_ = true;
  }

  void load_config(const FileStamp& st) {
    conf_stamp_ = st;
    ++generation_;
    spare_.clear();
    config_.reset();
    config_error_.clear();
    ldns_resolver* r = nullptr;
    ldns_status s = ldns_resolver_new_frm_file(&r, nullptr);
    if (s != LDNS_STATUS_OK) {
      config_error_ = "Could not read the system DNS configuration: " + ldns_text(s);
      return;
    }
    config_.reset(r);
    if (ldns_resolver_nameserver_count(r) == 0) {
      config_error_ = "No name servers in the system DNS configuration";
      return;
    }
    set_defaults(r);
  }

  void load_hosts(const FileStamp& st) {
    hosts_stamp_ = st;
    hosts_.clear();
    hosts_list_.reset(ldns_get_rr_list_hosts_frm_file(nullptr));
    if (!hosts_list_) return;
    for (std::size_t i = 0; i < ldns_rr_list_rr_count(hosts_list_.get()); ++i) {
      ldns_rr* rr = ldns_rr_list_rr(hosts_list_.get(), i);
      char* owner = ldns_rdf2str(ldns_rr_owner(rr));
      if (owner) hosts_.emplace(to_lower_ascii(owner), rr);
      LDNS_FREE(owner);
    }
  }

  std::mutex mu_;
  bool loaded_ = false;
  FileStamp conf_stamp_, hosts_stamp_;
  std::uint64_t generation_ = 0;
  Resolver config_;
  std::string config_error_;
  std::vector<Resolver> spare_;
  RrList hosts_list_;
  std::unordered_multimap<std::string, ldns_rr*> hosts_;  // into hosts_list_
};

SystemDns& system_dns() {
  static SystemDns* s = new SystemDns();  // shared by every task, never torn down
  return *s;
}

std::string rcode_text(const ldns_pkt* pkt, const std::string& name, const std::string& type) {
  switch (ldns_pkt_get_rcode(pkt)) {
    case LDNS_RCODE_NOERROR:
      return fmt::format("no records found for {} {}", name, type);
    case LDNS_RCODE_NXDOMAIN:
      return fmt::format("no records found for {} {} (NXDOMAIN)", name, type);
    case LDNS_RCODE_SERVFAIL:
      return "the name server failed to answer (SERVFAIL)";
    case LDNS_RCODE_REFUSED:
      return "the name server refused the query (REFUSED)";
    case LDNS_RCODE_FORMERR:
      return "the name server could not read the query (FORMERR)";
    default:
      return fmt::format("the name server answered with error code {}",
                         static_cast<int>(ldns_pkt_get_rcode(pkt)));
  }
}

// One question to the resolver; the answer section, or a thrown error text.
RrList ask(ldns_resolver* r, const std::string& name, ldns_rr_type type, const std::string& type_text) {
  ldns_rdf* raw = ldns_dname_new_frm_str(name.c_str());
  if (!raw) throw CommandError(fmt::format("Invalid domain name: {}", name));
  Rdf dname(raw);
  ldns_pkt* p = nullptr;
  ldns_status s = ldns_resolver_query_status(&p, r, dname.get(), type, LDNS_RR_CLASS_IN, LDNS_RD);
  Pkt pkt(p);
  if (s != LDNS_STATUS_OK || !pkt) throw CommandError(ldns_text(s));
  RrList answer(ldns_pkt_get_section_clone(pkt.get(), LDNS_SECTION_ANSWER));
  if (!answer || ldns_rr_list_rr_count(answer.get()) == 0)
    throw CommandError(rcode_text(pkt.get(), name, type_text));
  return answer;
}

RrList lookup(Choice& c, const std::string& name, ldns_rr_type type, const std::string& type_text) {
  if (auto local = system_dns().hosts_answer(name, type)) return local;
  try {
    return ask(c.resolver.get(), name, type, type_text);
  } catch (const CommandError& first) {
    // Search domains for a single-label name, as the system resolver does.
    bool relative = name.find('.') == std::string::npos;
    if (!c.search || !relative) throw;
    ldns_rdf** list = ldns_resolver_searchlist(c.resolver.get());
    for (std::size_t i = 0; i < ldns_resolver_searchlist_count(c.resolver.get()); ++i) {
      char* d = ldns_rdf2str(list[i]);
      std::string full = name + "." + (d ? d : "");
      LDNS_FREE(d);
      try {
        return ask(c.resolver.get(), full, type, type_text);
      } catch (const CommandError&) {
      }
    }
    throw first;
  }
}

Json dns_lookup(Invocation& inv) {
  std::string host_arg = command_arg_string(inv, "host", Nul::Refused);
  std::string record = command_arg_string(inv, "record");
  auto server = command_arg_optional_string(inv, "server", Nul::Refused);
  std::string host = trim(host_arg);
  if (host.empty()) throw CommandError("Enter a hostname or IP to look up");

  Choice choice;
  std::optional<SystemDns::Lease> lease;
  if (server && !trim(*server).empty()) {
    int family = 0;
    unsigned char bytes[16];
    if (!parse_ip(trim(*server), family, bytes)) throw CommandError("Invalid nameserver address: " + *server);
    choice = server_resolver(*server, family, bytes);
  } else {
    lease = system_dns().borrow();
    choice = Choice{std::move(lease->resolver), "system", true};
  }

  std::string name, type_text;
  if (record.size() == 7 && to_lower_ascii(record) == "reverse") {
    name = reverse_lookup_name(host);
    if (name.empty()) throw CommandError("REVERSE lookup needs a valid IP address");
    type_text = "PTR";
  } else {
    type_text = record;
    for (auto& ch : type_text)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    bool known = false;
    for (const char* t : kTypes) known = known || type_text == t;
    if (!known) throw CommandError("Unsupported record type: " + type_text);
    name = host;
  }
  ldns_rr_type type = ldns_get_rr_type_by_name(type_text.c_str());

  auto start = std::chrono::steady_clock::now();
  RrList answer;
  try {
    answer = lookup(choice, name, type, type_text);
  } catch (...) {
    if (lease) system_dns().give_back({std::move(choice.resolver), lease->generation});
    throw;
  }
  if (lease) system_dns().give_back({std::move(choice.resolver), lease->generation});
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  Json out = Json::object();
  out["records"] = dns_answer_records(answer.get());
  out["queryMs"] = ms;
  out["resolver"] = choice.label;
  return out;
}

}  // namespace

std::string reverse_lookup_name(const std::string& ip) {
  int family = 0;
  unsigned char b[16];
  if (!parse_ip(ip, family, b)) return "";
  if (family == AF_INET) return fmt::format("{}.{}.{}.{}.in-addr.arpa.", b[3], b[2], b[1], b[0]);
  std::string out;
  static const char* hex = "0123456789abcdef";
  for (int i = 15; i >= 0; --i) {
    out += hex[b[i] & 0xF];
    out += '.';
    out += hex[b[i] >> 4];
    out += '.';
  }
  return out + "ip6.arpa.";
}

void register_dns_commands(Catalogue& c) { c.task("dns_lookup", dns_lookup); }

}  // namespace vx
