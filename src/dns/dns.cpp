#include "dns/dns.hpp"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "core/lookup_loop.hpp"
#include "dns/answer_json.hpp"
#include "dns/exchange.hpp"
#include "util/file_stamp.hpp"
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
      return fmt::format("no records found for {} {}", quoted_prefix(name), type);
    case LDNS_RCODE_NXDOMAIN:
      return fmt::format("no records found for {} {} (NXDOMAIN)", quoted_prefix(name), type);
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

using Clock = std::chrono::steady_clock;

// Longer than any domain name in text form, escapes included.
constexpr std::size_t kMaxNameText = 4 * LDNS_MAX_DOMAINLEN;

// What one call asks, as read at dispatch.
struct Call {
  std::string host;  // trimmed; only its quoted prefix when longer than any name
  bool host_too_long = false;
  std::string record;
  std::optional<std::string> server;
  Clock::time_point asked;
};

// The call's arguments; throws the dispatcher's argument errors only.
Call read_call(Invocation& inv) {
  Call c;
  c.host = trim(command_arg_string(inv, "host", Nul::Refused));
  if (c.host.size() > kMaxNameText) {
    // No copy of a huge argument waits with the call.
    c.host = quoted_prefix(c.host);
    c.host_too_long = true;
  }
  c.record = command_arg_string(inv, "record");
  if (c.record.size() > kMaxNameText) c.record = quoted_prefix(c.record);
  c.server = command_arg_optional_string(inv, "server", Nul::Refused);
  if (c.server && c.server->size() > kMaxNameText) c.server = quoted_prefix(*c.server);
  c.asked = inv.asked();
  return c;
}

// What one call asks of the resolver.
struct Question {
  Choice choice;
  std::string name, type_text;
  ldns_rr_type type{};
  bool name_too_long = false;
};

// The question, or the call's error, in the order the checks are made.
Result<Question> make_question(const Call& call) {
  if (call.host.empty()) return Error{"Enter a hostname or IP to look up"};
  Question q;
  if (call.server && !trim(*call.server).empty()) {
    int family = 0;
    unsigned char bytes[16];
    if (!parse_ip(trim(*call.server), family, bytes))
      return Error{"Invalid nameserver address: " + quoted_prefix(*call.server)};
    auto c = std::make_shared<Config>();
    c->servers.push_back(name_server_from_bytes(family, bytes, 53));
    std::string label = c->servers.front().text + ":53";
    q.choice = Choice{std::move(c), nullptr, std::move(label)};
  } else {
    auto files = system_dns().current();
    if (!files->config) return Error{files->config_error};
    q.choice = Choice{files->config, files, "system"};
  }

  if (call.record.size() == 7 && to_lower_ascii(call.record) == "reverse") {
    q.name = reverse_lookup_name(call.host);
    if (q.name.empty()) return Error{"REVERSE lookup needs a valid IP address"};
    q.type_text = "PTR";
  } else {
    q.type_text = call.record;
    for (auto& ch : q.type_text)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    bool known = false;
    for (const char* t : kTypes) known = known || q.type_text == t;
    if (!known) return Error{"Unsupported record type: " + quoted_prefix(q.type_text)};
    q.name = call.host;
    q.name_too_long = call.host_too_long;
  }
  q.type = ldns_get_rr_type_by_name(q.type_text.c_str());
  return q;
}

using Asked = std::function<void(Result<RrList>, bool over_tcp)>;

// One question to the configured servers: `done` gets the answer section,
// or the error text, and how the answer came.
void ask(const Config& c, const std::string& name, const Question& q, Clock::time_point since, Asked done) {
  ldns_rdf* raw = q.name_too_long ? nullptr : ldns_dname_new_frm_str(name.c_str());
  if (!raw) return done(Error{fmt::format("Invalid domain name: {}", quoted_prefix(name))}, false);
  Rdf dname(raw);
  dns_exchange(c.servers, dname.get(), q.type, ExchangeSettings{}, since,
               [done = std::move(done), name, type_text = q.type_text](Result<ExchangeAnswer> got) {
                 if (!got) return done(got.error(), false);
                 auto& answer = *got;
                 RrList records(ldns_pkt_get_section_clone(answer.pkt.get(), LDNS_SECTION_ANSWER));
                 if (!records || ldns_rr_list_rr_count(records.get()) == 0)
                   return done(Error{rcode_text(answer.pkt.get(), name, type_text)}, answer.over_tcp);
                 done(std::move(records), answer.over_tcp);
               });
}

// The name as given, then (for a single-label name under the system
// configuration, as the system resolver does) each search domain; when none
// answers, the error of the name as given stands.
void ask_with_search(std::shared_ptr<const Question> q, std::size_t next, std::optional<Error> first,
                     Clock::time_point since, Asked done) {
  const Config& c = *q->choice.config;
  std::string name = next == 0 ? q->name : q->name + "." + c.search[next - 1];
  ask(c, name, *q, since, [q, next, first, done](Result<RrList> r, bool over_tcp) {
    if (r) return done(std::move(r), over_tcp);
    Error why = first ? *first : r.error();
    bool more =
        q->choice.files && q->name.find('.') == std::string::npos && next < q->choice.config->search.size();
    if (!more) return done(why, over_tcp);
    ask_with_search(q, next + 1, why, Clock::now(), done);
  });
}

// The call's result or error, given to `done` on the lookup loop's thread.
// Runs on that thread.
void run_lookup(const Call& call, std::function<void(Result<Json>)> done) {
  auto made = make_question(call);
  if (!made) return done(made.error());
  auto q = std::make_shared<const Question>(std::move(*made));
  auto result = [q, done](RrList answer, bool from_hosts, bool over_tcp, Clock::time_point start) {
    Json out = Json::object();
    out["records"] = dns_answer_records(answer.get(), from_hosts);
    out["queryMs"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // A chosen server's label says which transport brought the answer.
    out["resolver"] = q->choice.files ? q->choice.label : q->choice.label + (over_tcp ? " (TCP)" : " (UDP)");
    done(std::move(out));
  };
  auto start = Clock::now();
  if (q->choice.files && !q->name_too_long)
    if (auto local = q->choice.files->hosts->answer(q->name, q->type))
      return result(std::move(local), true, false, start);
  ask_with_search(q, 0, std::nullopt, call.asked, [result, done, start](Result<RrList> r, bool over_tcp) {
    if (!r) return done(r.error());
    result(std::move(*r), false, over_tcp, start);
  });
}

// The lookup's outcome, left by the prelude for the task.
struct Outcome {
  std::optional<Result<Json>> result;
};

// The lookup runs on the lookup loop from dispatch, holding no thread while
// it waits; its answer is turned into the call's on that loop, and a name of
// the hosts file answers at once.
Prepared dns_lookup_prelude(Invocation& inv) {
  auto call = std::make_shared<const Call>(read_call(inv));
  auto out = std::make_shared<Outcome>();
  Prepared p;
  p.value = out;
  p.run_where_ready = true;
  p.when_ready = [call, out](std::function<void()> start) {
    LookupLoop::get().post([call, out, start = std::move(start)] {
      run_lookup(*call, [out, start](Result<Json> r) {
        out->result.emplace(std::move(r));
        start();
      });
    });
  };
  return p;
}

Json dns_lookup(Invocation& inv) {
  if (auto out = inv.prepared<Outcome>(); out && out->result) return value_or_throw(std::move(*out->result));
  // No lookup from the prelude: the arguments are read again, and their
  // error is the answer.
  Call call = read_call(inv);
  std::promise<Result<Json>> promise;
  auto answer = promise.get_future();
  LookupLoop::get().post([&call, &promise] {
    run_lookup(call, [&promise](Result<Json> r) { promise.set_value(std::move(r)); });
  });
  return value_or_throw(answer.get());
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

void register_dns_commands(Catalogue& c) {
  c.lookup("dns_lookup", dns_lookup_prelude, dns_lookup)
      .args({arg::text("host"), arg::text("record"), arg::opt(arg::text("server"))});
}

}  // namespace vx
