#include "dns/dns.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "core/lookup_loop.hpp"
#include "core/system_files.hpp"
#include "dns/answer_json.hpp"
#include "dns/exchange.hpp"
#include "util/host_field.hpp"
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

// What the machine's configuration says: its name servers, search domains
// and options. The chosen-server path has neither search domains nor hosts
// file, and the resolver's default options.
struct Config {
  std::vector<NameServer> servers;
  std::vector<std::string> search;  // without a final "."
  ResolverOptions options;
  bool system = false;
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

// The system configuration's servers, search domains and options, or why
// there are none.
Result<std::shared_ptr<const Config>> system_config(const SystemFiles& files) {
  if (files.resolv_errno != 0)
    return Error{"Could not read the system DNS configuration: " + os_error_text(files.resolv_errno)};
  auto c = std::make_shared<Config>();
  c->system = true;
  c->options = files.options;
  for (const auto& text : files.servers) {
    int family = 0;
    unsigned char bytes[16];
    if (parse_ip(text, family, bytes)) c->servers.push_back(name_server_from_bytes(family, bytes, 53));
  }
  if (c->servers.empty()) return Error{"No name servers in the system DNS configuration"};
  for (const auto& d : files.search) {
    std::string domain = d;
    while (!domain.empty() && domain.back() == '.') domain.pop_back();
    c->search.push_back(std::move(domain));
  }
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

// A call's one limit, whatever its configuration lists: the resolver's
// default of two attempts of 5 s.
constexpr std::chrono::milliseconds kCallLimit{10'000};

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
  std::string name, type_text;  // the name in its wire form
  std::string typed;            // the name as typed, where its wire form differs
  ldns_rr_type type{};
  ExchangeSettings settings;
  std::vector<std::string> names;  // in the order they are asked
};

bool chosen_server(const Call& call) { return call.server && !trim(*call.server).empty(); }

// Where resolv.conf's rotate starts the next question: each question one
// server further, from a random first one, as the C library does.
std::size_t next_first_server() {
  static std::atomic<std::size_t> next{static_cast<std::size_t>(Clock::now().time_since_epoch().count())};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

std::vector<std::string> dns_search_names(const std::string& name, const std::vector<std::string>& search,
                                          const ResolverOptions& options) {
  if (name.empty() || name.back() == '.') return {name};
  const auto dots = static_cast<int>(std::count(name.begin(), name.end(), '.'));
  std::vector<std::string> out;
  // Enough dots: the name as given first, then the search list.
  const bool as_is_first = dots >= options.ndots;
  if (as_is_first) out.push_back(name);
  bool root_listed = false;
  for (const auto& domain : search) {
    std::string d = domain;
    while (!d.empty() && d.front() == '.') d.erase(0, 1);
    if (d.empty()) root_listed = true;
    out.push_back(d.empty() ? name + "." : name + "." + d);
  }
  // Last, the name as given, unless asked already, under the root, or
  // (no-tld-query) a single label that the search list covered.
  if (!as_is_first && !root_listed && (dots > 0 || search.empty() || !options.no_tld_query))
    out.push_back(name);
  return out;
}

namespace {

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
    // What cannot be a name is refused here, not asked: the server would be
    // blamed for it. An address's zone means nothing to a question.
    if (call.host_too_long) return Error{"Invalid domain name: " + call.host};
    auto wire = host_field(call.host, {.root = true});
    if (!wire) return wire.error();
    q.name = std::move(*wire);
    if (q.name != call.host) q.typed = call.host;
  }
  q.type = ldns_get_rr_type_by_name(q.type_text.c_str());
  const Config& c = *q.choice.config;
  q.settings.limit = kCallLimit;
  if (c.system) {
    q.settings.timeout = std::chrono::seconds(c.options.timeout);
    q.settings.attempts = c.options.attempts;
    if (c.options.rotate) q.settings.first = next_first_server() % c.servers.size();
    q.names = dns_search_names(q.name, c.search, c.options);
  } else {
    q.names = {q.name};
  }
  return q;
}

// How one name's question ended, as the search goes on after it.
enum class Fate { Answered, NoName, NoData, ServerFailed, Other };

using Asked = std::function<void(Result<RrList>, Fate, bool over_tcp)>;

// `name` (one of the question's names) as its errors show it: spelt as
// the user typed it, a search domain added.
std::string shown_name(const Question& q, const std::string& name) {
  if (q.typed.empty() || name.compare(0, q.name.size(), q.name) != 0) return name;
  return q.typed + name.substr(q.name.size());
}

// One question to the configured servers: `done` gets the answer section,
// or the error text, and how the answer came.
void ask(const Question& q, const std::string& name, Clock::time_point since, Asked done) {
  ldns_rdf* raw = ldns_dname_new_frm_str(name.c_str());
  if (!raw)
    return done(Error{fmt::format("Invalid domain name: {}", quoted_prefix(shown_name(q, name)))},
                Fate::Other, false);
  Rdf dname(raw);
  dns_exchange(q.choice.config->servers, dname.get(), q.type, q.settings, since,
               [done = std::move(done), name = shown_name(q, name),
                type_text = q.type_text](Result<ExchangeAnswer> got) {
                 if (!got) return done(got.error(), Fate::Other, false);
                 auto& answer = *got;
                 RrList records(ldns_pkt_get_section_clone(answer.pkt.get(), LDNS_SECTION_ANSWER));
                 if (records && ldns_rr_list_rr_count(records.get()) > 0)
                   return done(std::move(records), Fate::Answered, answer.over_tcp);
                 Fate fate = Fate::Other;
                 switch (ldns_pkt_get_rcode(answer.pkt.get())) {
                   case LDNS_RCODE_NOERROR:
                     fate = Fate::NoData;
                     break;
                   case LDNS_RCODE_NXDOMAIN:
                     fate = Fate::NoName;
                     break;
                   case LDNS_RCODE_SERVFAIL:
                     fate = Fate::ServerFailed;
                     break;
                   default:
                     break;
                 }
                 done(Error{rcode_text(answer.pkt.get(), name, type_text)}, fate, answer.over_tcp);
               });
}

// The call's one answer, from whichever step gives it first (the loop's
// thread only).
struct Reply {
  std::function<void(Result<Json>)> fn;
  void operator()(Result<Json> r) {
    if (auto f = std::move(fn)) f(std::move(r));
  }
};
using ReplyPtr = std::shared_ptr<Reply>;

// Runs a step of the call on the loop; a failure of its own answers the call.
template <class Fn>
void answering(const ReplyPtr& reply, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    (*reply)(Error{"The DNS lookup failed: " + failure_text(e)});
  } catch (...) {
    (*reply)(Error{"The DNS lookup failed"});
  }
}

// The names of the question in turn, as the C library's search goes: past
// a name that does not exist, has no such records or whose server failed,
// on to the next; any other failure ends the search list, though a name as
// given still to come is asked. The error of the name as given stands when
// none answers, else the last one's.
void ask_in_turn(std::shared_ptr<const Question> q, std::size_t next, std::optional<Error> as_is,
                 Clock::time_point since, const ReplyPtr& reply,
                 std::function<void(Result<RrList>, bool)> done) {
  const std::string& name = q->names[next];
  ask(*q, name, since, [q, next, as_is, since, reply, done](Result<RrList> r, Fate fate, bool over_tcp) {
    answering(reply, [&] {
      if (r) return done(std::move(r), over_tcp);
      std::optional<Error> stands = as_is;
      if (q->names[next] == q->name) stands = r.error();
      std::size_t after = next + 1;
      bool go_on = q->names[next] == q->name || fate == Fate::NoName || fate == Fate::NoData ||
                   fate == Fate::ServerFailed;
      if (!go_on)
        while (after < q->names.size() && q->names[after] != q->name) ++after;
      if (after >= q->names.size()) return done(stands ? *stands : r.error(), over_tcp);
      // The same deadline: the call's limit covers every name it tries.
      ask_in_turn(q, after, stands, since, reply, done);
    });
  });
}

// The call's result or error, given to `reply` on the lookup loop's thread,
// once it has the question (the system files when it needs them).
void run_question(const Call& call, std::shared_ptr<const SystemFiles> files, const ReplyPtr& reply) {
  auto made = make_question(call, std::move(files));
  if (!made) return (*reply)(made.error());
  auto q = std::make_shared<const Question>(std::move(*made));
  auto result = [q, reply](RrList answer, bool from_hosts, bool over_tcp, Clock::time_point start) {
    Json out = Json::object();
    out["records"] = dns_answer_records(answer.get(), from_hosts);
    out["queryMs"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // A chosen server's label says which transport brought the answer.
    out["resolver"] = q->choice.files ? q->choice.label : q->choice.label + (over_tcp ? " (TCP)" : " (UDP)");
    (*reply)(std::move(out));
  };
  auto start = Clock::now();
  if (q->choice.files)
    if (auto local = hosts_answer(*q->choice.files, q->name, q->type))
      return result(std::move(local), true, false, start);
  ask_in_turn(q, 0, std::nullopt, call.asked, reply, [result, reply, start](Result<RrList> r, bool over_tcp) {
    if (!r) return (*reply)(r.error());
    result(std::move(*r), false, over_tcp, start);
  });
}

// As run_question, waiting first for the system files where the call
// needs them, within the call's own limit; other calls go on meanwhile.
// Runs on the lookup loop's thread.
void run_lookup(std::shared_ptr<const Call> call, const ReplyPtr& reply) {
  if (call->host.empty() || chosen_server(*call)) return run_question(*call, nullptr, reply);
  SystemFilesCache::get().with(
      call->asked + kCallLimit, [call, reply](std::shared_ptr<const SystemFiles> files) {
        answering(reply, [&] {
          if (!files)
            return (*reply)(Error{fmt::format("The system DNS configuration could not be read within {:g} s",
                                              std::chrono::duration<double>(kCallLimit).count())});
          run_question(*call, std::move(files), reply);
        });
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
    auto reply = std::make_shared<Reply>(Reply{[out, start](Result<Json> r) {
      out->result.emplace(std::move(r));
      start();
    }});
    try {
      LookupLoop::get().post([call, reply] { answering(reply, [&] { run_lookup(call, reply); }); });
    } catch (const std::exception& e) {
      // No loop to run on (no descriptors left for it): answered here.
      (*reply)(Error{"Could not start the DNS lookup: " + failure_text(e)});
    }
  };
  return p;
}

Json dns_lookup(Invocation& inv) {
  auto out = inv.prepared<Outcome>();
  // No outcome: the prelude could not read the arguments, and reading them
  // again answers with their error.
  if (!out || !out->result) read_call(inv);
  if (!out || !out->result) throw CommandError("The DNS lookup did not start");
  return value_or_throw(std::move(*out->result));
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
  c.task("dns_lookup", dns_lookup_prelude, dns_lookup)
      .args({arg::text("host"), arg::text("record"), arg::opt(arg::text("server"))});
}

}  // namespace vx
