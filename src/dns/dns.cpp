#include "dns/dns.hpp"

#include <arpa/inet.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "core/lookup_loop.hpp"
#include "core/resolve.hpp"
#include "dns/answer_json.hpp"
#include "dns/exchange.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

struct RdfFree {
  void operator()(ldns_rdf* r) const { ldns_rdf_deep_free(r); }
};
struct ListFree {
  void operator()(ldns_rr_list* l) const { ldns_rr_list_deep_free(l); }
};
using Rdf = std::unique_ptr<ldns_rdf, RdfFree>;
using RrList = std::unique_ptr<ldns_rr_list, ListFree>;

constexpr std::array<const char*, 9> kTypes = {"A", "AAAA", "MX", "NS", "TXT", "SOA", "PTR", "CAA", "CNAME"};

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

// The hosts file's records of `type` for `name`, for A and AAAA questions.
RrList hosts_answer(const SystemFiles& files, const std::string& name, ldns_rr_type type) {
  if (type != LDNS_RR_TYPE_A && type != LDNS_RR_TYPE_AAAA) return nullptr;
  std::string want = to_lower_ascii(name);
  if (!want.empty() && want.back() == '.') want.pop_back();
  auto found = files.hosts.find(want);
  if (found == files.hosts.end()) return nullptr;
  const int family = type == LDNS_RR_TYPE_A ? AF_INET : AF_INET6;
  RrList out;
  for (const auto& address : found->second) {
    unsigned char bytes[16];
    if (::inet_pton(family, address.c_str(), bytes) != 1) continue;
    ldns_rdf* owner = ldns_dname_new_frm_str((want + ".").c_str());
    if (!owner) return nullptr;
    ldns_rr* rr = ldns_rr_new();
    ldns_rr_set_owner(rr, owner);
    ldns_rr_set_type(rr, type);
    ldns_rr_set_class(rr, LDNS_RR_CLASS_IN);
    ldns_rr_push_rdf(rr, ldns_rdf_new_frm_data(family == AF_INET ? LDNS_RDF_TYPE_A : LDNS_RDF_TYPE_AAAA,
                                               family == AF_INET ? 4 : 16, bytes));
    if (!out) out.reset(ldns_rr_list_new());
    ldns_rr_list_push_rr(out.get(), rr);
  }
  return out;
}

// The system configuration's servers and search domains, or why there are none.
Result<std::shared_ptr<const Config>> system_config(const SystemFiles& files) {
  if (files.resolv_errno != 0)
    return Error{"Could not read the system DNS configuration: " + os_error_text(files.resolv_errno)};
  auto c = std::make_shared<Config>();
  for (const auto& text : files.servers) {
    int family = 0;
    unsigned char bytes[16];
    if (parse_ip(text, family, bytes)) c->servers.push_back(name_server_from_bytes(family, bytes, 53));
  }
  if (c->servers.empty()) return Error{"No name servers in the system DNS configuration"};
  for (const auto& d : files.search) c->search.push_back(d.empty() || d.back() != '.' ? d + "." : d);
  return std::shared_ptr<const Config>(std::move(c));
}

struct Choice {
  std::shared_ptr<const Config> config;
  std::shared_ptr<const SystemFiles> files;  // set for the system configuration only
  std::string label;
};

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

bool chosen_server(const Call& call) { return call.server && !trim(*call.server).empty(); }

// The question, or the call's error, in the order the checks are made;
// `files` for the system configuration.
Result<Question> make_question(const Call& call, std::shared_ptr<const SystemFiles> files) {
  if (call.host.empty()) return Error{"Enter a hostname or IP to look up"};
  Question q;
  if (chosen_server(call)) {
    int family = 0;
    unsigned char bytes[16];
    if (!parse_ip(trim(*call.server), family, bytes))
      return Error{"Invalid nameserver address: " + quoted_prefix(*call.server)};
    auto c = std::make_shared<Config>();
    c->servers.push_back(name_server_from_bytes(family, bytes, 53));
    std::string label = c->servers.front().text + ":53";
    q.choice = Choice{std::move(c), nullptr, std::move(label)};
  } else {
    auto config = system_config(*files);
    if (!config) return config.error();
    q.choice = Choice{std::move(*config), std::move(files), "system"};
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
  ask(c, name, *q, since, [q, next, first, since, done](Result<RrList> r, bool over_tcp) {
    if (r) return done(std::move(r), over_tcp);
    Error why = first ? *first : r.error();
    bool more =
        q->choice.files && q->name.find('.') == std::string::npos && next < q->choice.config->search.size();
    if (!more) return done(why, over_tcp);
    // The same deadline: the call's limit covers every name it tries.
    ask_with_search(q, next + 1, why, since, done);
  });
}

// The call's result or error, given to `done` on the lookup loop's thread,
// once it has the question (the system files when it needs them).
void run_question(const Call& call, std::shared_ptr<const SystemFiles> files,
                  std::function<void(Result<Json>)> done) {
  auto made = make_question(call, std::move(files));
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
    if (auto local = hosts_answer(*q->choice.files, q->name, q->type))
      return result(std::move(local), true, false, start);
  ask_with_search(q, 0, std::nullopt, call.asked, [result, done, start](Result<RrList> r, bool over_tcp) {
    if (!r) return done(r.error());
    result(std::move(*r), false, over_tcp, start);
  });
}

// As run_question, waiting first for the system files where the call
// needs them, within the call's own limit; other calls go on meanwhile.
// Runs on the lookup loop's thread.
void run_lookup(std::shared_ptr<const Call> call, std::function<void(Result<Json>)> done) {
  if (call->host.empty() || chosen_server(*call)) return run_question(*call, nullptr, std::move(done));
  struct Wait {
    std::function<void(Result<Json>)> done;
    LookupLoop::TimerId timer = 0;
  };
  auto wait = std::make_shared<Wait>(Wait{std::move(done)});
  const ExchangeSettings limits;
  wait->timer = LookupLoop::get().at(call->asked + limits.timeout * limits.attempts, [wait, limits] {
    if (auto done = std::move(wait->done))
      done(Error{fmt::format("The system DNS configuration could not be read within {:g} s",
                             std::chrono::duration<double>(limits.timeout * limits.attempts).count())});
  });
  with_system_files([call, wait](std::shared_ptr<const SystemFiles> files) {
    LookupLoop::get().cancel(wait->timer);
    if (auto done = std::move(wait->done)) run_question(*call, std::move(files), std::move(done));
  });
}

// The lookup's outcome, left by the prelude for the task.
struct Outcome {
  std::optional<Result<Json>> result;
};

// The lookup runs on the lookup loop from dispatch, holding no thread while
// it waits; its answer is turned into the call's on a task thread, and a name of
// the hosts file answers at once.
Prepared dns_lookup_prelude(Invocation& inv) {
  auto call = std::make_shared<const Call>(read_call(inv));
  auto out = std::make_shared<Outcome>();
  Prepared p;
  p.value = out;
  // The answer is handed to a task thread: the loop never writes to a
  // caller, so a reader that stalls stalls no other lookup.
  p.when_ready = [call, out](std::function<void()> start) {
    LookupLoop::get().post([call, out, start = std::move(start)] {
      run_lookup(call, [out, start](Result<Json> r) {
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
  auto call = std::make_shared<const Call>(read_call(inv));
  std::promise<Result<Json>> promise;
  auto answer = promise.get_future();
  LookupLoop::get().post([call, &promise] {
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
