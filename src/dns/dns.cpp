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
#include "dns/exchange.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

struct RdfFree {
  void operator()(ldns_rdf* r) const { ldns_rdf_deep_free(r); }
};
struct ListFree {
  void operator()(ldns_rr_list* l) const { ldns_rr_list_deep_free(l); }
};
struct ResolverFree {
  void operator()(ldns_resolver* r) const { ldns_resolver_deep_free(r); }
};
using Rdf = std::unique_ptr<ldns_rdf, RdfFree>;
using RrList = std::unique_ptr<ldns_rr_list, ListFree>;
using Resolver = std::unique_ptr<ldns_resolver, ResolverFree>;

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

// What the machine's configuration says: its name servers and search
// domains. The chosen-server path has neither search domains nor hosts file.
struct Config {
  std::vector<NameServer> servers;
  std::vector<std::string> search;  // fully qualified, with the final "."
};

// The hosts file's records by lower-case owner name.
struct Hosts {
  RrList list;
  std::unordered_multimap<std::string, ldns_rr*> by_name;  // into list

  // Its records of `type` for `name`, for A and AAAA questions.
  RrList answer(const std::string& name, ldns_rr_type type) const {
    if (type != LDNS_RR_TYPE_A && type != LDNS_RR_TYPE_AAAA) return nullptr;
    std::string want = to_lower_ascii(name);
    if (want.empty() || want.back() != '.') want += '.';
    auto [from, to] = by_name.equal_range(want);
    RrList out;
    for (auto it = from; it != to; ++it) {
      if (ldns_rr_get_type(it->second) != type) continue;
      if (!out) out.reset(ldns_rr_list_new());
      ldns_rr_list_push_rr(out.get(), ldns_rr_clone(it->second));
    }
    return out;
  }
};

// One version of both files, as one call uses them.
struct SystemFiles {
  std::shared_ptr<const Config> config;  // null when config_error says why
  std::string config_error;
  std::shared_ptr<const Hosts> hosts;
};

struct Choice {
  std::shared_ptr<const Config> config;
  std::shared_ptr<const SystemFiles> files;  // set for the system configuration only
  std::string label;
};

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
  struct stat st = {};
  if (::stat(path, &st) != 0) return {};
  auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return {true, st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// The system resolver configuration and the hosts file, read once and
// again only when either file changes.
class SystemDns {
 public:
  // The files as they are now, read again where they changed.
  std::shared_ptr<const SystemFiles> current() {
    std::lock_guard lk(mu_);
    FileStamp conf = stamp_of(LDNS_RESOLV_CONF), hosts = stamp_of(LDNS_RESOLV_HOSTS);
    if (!files_ || conf != conf_stamp_ || hosts != hosts_stamp_) {
      auto next = std::make_shared<SystemFiles>();
      if (files_ && conf == conf_stamp_) {
        next->config = files_->config;
        next->config_error = files_->config_error;
      } else {
        load_config(*next);
      }
      next->hosts = files_ && hosts == hosts_stamp_ ? files_->hosts : load_hosts();
      files_ = std::move(next);
      conf_stamp_ = conf;
      hosts_stamp_ = hosts;
    }
    return files_;
  }

 private:
  static void load_config(SystemFiles& out) {
    ldns_resolver* raw = nullptr;
    ldns_status s = ldns_resolver_new_frm_file(&raw, nullptr);
    if (s != LDNS_STATUS_OK) {
      out.config_error = "Could not read the system DNS configuration: " + ldns_text(s);
      return;
    }
    Resolver r(raw);
    auto c = std::make_shared<Config>();
    ldns_rdf** ns = ldns_resolver_nameservers(r.get());
    for (std::size_t i = 0; i < ldns_resolver_nameserver_count(r.get()); ++i) {
      NameServer server;
      if (name_server_from_rdf(ns[i], 53, server)) c->servers.push_back(std::move(server));
    }
    if (c->servers.empty()) {
      out.config_error = "No name servers in the system DNS configuration";
      return;
    }
    ldns_rdf** list = ldns_resolver_searchlist(r.get());
    for (std::size_t i = 0; i < ldns_resolver_searchlist_count(r.get()); ++i) {
      char* d = ldns_rdf2str(list[i]);
      if (d) c->search.emplace_back(d);
      LDNS_FREE(d);
    }
    out.config = std::move(c);
  }

  static std::shared_ptr<const Hosts> load_hosts() {
    auto h = std::make_shared<Hosts>();
    h->list.reset(ldns_get_rr_list_hosts_frm_file(nullptr));
    if (!h->list) return h;
    for (std::size_t i = 0; i < ldns_rr_list_rr_count(h->list.get()); ++i) {
      ldns_rr* rr = ldns_rr_list_rr(h->list.get(), i);
      char* owner = ldns_rdf2str(ldns_rr_owner(rr));
      if (owner) h->by_name.emplace(to_lower_ascii(owner), rr);
      LDNS_FREE(owner);
    }
    return h;
  }

  std::mutex mu_;
  FileStamp conf_stamp_, hosts_stamp_;
  std::shared_ptr<const SystemFiles> files_;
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

// One question to the configured servers; the answer section, or the error
// text. `over_tcp` tells how the answer came.
Result<RrList> ask(const Config& c, const std::string& name, ldns_rr_type type, const std::string& type_text,
                   bool& over_tcp) {
  ldns_rdf* raw = ldns_dname_new_frm_str(name.c_str());
  if (!raw) return Error{fmt::format("Invalid domain name: {}", name)};
  Rdf dname(raw);
  auto got = dns_exchange(c.servers, dname.get(), type, ExchangeSettings{});
  if (!got) return got.error();
  auto& answer = *got;
  over_tcp = answer.over_tcp;
  RrList records(ldns_pkt_get_section_clone(answer.pkt.get(), LDNS_SECTION_ANSWER));
  if (!records || ldns_rr_list_rr_count(records.get()) == 0)
    return Error{rcode_text(answer.pkt.get(), name, type_text)};
  return records;
}

// What one call asks, read from its arguments.
struct Question {
  Choice choice;
  std::string name, type_text;
  ldns_rr_type type{};
};

// The call's question; throws the call's error.
Question read_question(Invocation& inv) {
  std::string host_arg = command_arg_string(inv, "host", Nul::Refused);
  std::string record = command_arg_string(inv, "record");
  auto server = command_arg_optional_string(inv, "server", Nul::Refused);
  std::string host = trim(host_arg);
  if (host.empty()) throw CommandError("Enter a hostname or IP to look up");

  Question q;
  if (server && !trim(*server).empty()) {
    int family = 0;
    unsigned char bytes[16];
    if (!parse_ip(trim(*server), family, bytes)) throw CommandError("Invalid nameserver address: " + *server);
    auto c = std::make_shared<Config>();
    c->servers.push_back(name_server_from_bytes(family, bytes, 53));
    std::string label = c->servers.front().text + ":53";
    q.choice = Choice{std::move(c), nullptr, std::move(label)};
  } else {
    auto files = system_dns().current();
    if (!files->config) throw CommandError(files->config_error);
    q.choice = Choice{files->config, files, "system"};
  }

  if (record.size() == 7 && to_lower_ascii(record) == "reverse") {
    q.name = reverse_lookup_name(host);
    if (q.name.empty()) throw CommandError("REVERSE lookup needs a valid IP address");
    q.type_text = "PTR";
  } else {
    q.type_text = record;
    for (auto& ch : q.type_text)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    bool known = false;
    for (const char* t : kTypes) known = known || q.type_text == t;
    if (!known) throw CommandError("Unsupported record type: " + q.type_text);
    q.name = host;
  }
  q.type = ldns_get_rr_type_by_name(q.type_text.c_str());
  return q;
}

Result<RrList> lookup(const Question& q, bool& over_tcp, bool& from_hosts) {
  const Choice& c = q.choice;
  if (!c.files) return ask(*c.config, q.name, q.type, q.type_text, over_tcp);
  if (auto local = c.files->hosts->answer(q.name, q.type)) {
    from_hosts = true;
    return local;
  }
  auto found = ask(*c.config, q.name, q.type, q.type_text, over_tcp);
  // Search domains for a single-label name, as the system resolver does; when
  // none answers, the error of the name as given stands.
  if (found || q.name.find('.') != std::string::npos) return found;
  for (const auto& domain : c.config->search)
    if (auto other = ask(*c.config, q.name + "." + domain, q.type, q.type_text, over_tcp)) return other;
  return found;
}

Json dns_lookup(Invocation& inv) {
  Question q = read_question(inv);
  auto start = std::chrono::steady_clock::now();
  bool over_tcp = false, from_hosts = false;
  RrList answer = value_or_throw(lookup(q, over_tcp, from_hosts));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  Json out = Json::object();
  out["records"] = dns_answer_records(answer.get(), from_hosts);
  out["queryMs"] = ms;
  // A chosen server's label says which transport brought the answer.
  out["resolver"] = q.choice.files ? q.choice.label : q.choice.label + (over_tcp ? " (TCP)" : " (UDP)");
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
