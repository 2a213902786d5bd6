#include "snmp/client.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "util/os_error.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

// The library is set up once: no configuration files, no MIB files, no
// state written at exit.
void init_library() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Library messages go nowhere: the caller gets every failure as a value.
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_EMERG);
    // An empty module list: without it the default list is searched for
    // and every missing module is reported.
    static char no_mibs[] = "mibs :";
    netsnmp_config_remember(no_mibs);
    netsnmp_set_mib_directory("/nonexistent/vextorin-no-mibs");
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    init_snmp("vextorin");
  });
}

using PduPtr = std::unique_ptr<netsnmp_pdu, decltype(&snmp_free_pdu)>;

Oid to_oid(const oid* arcs, std::size_t n) {
  Oid out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint32_t>(arcs[i]));
  return out;
}

std::vector<oid> from_oid(const Oid& o) { return std::vector<oid>(o.begin(), o.end()); }

enum class Binding { Value, Unspecified, NoSuchObject, NoSuchInstance, EndOfMibView, Undecodable };

const char* binding_name(Binding b) {
  switch (b) {
    case Binding::Unspecified:
      return "unspecified";
    case Binding::NoSuchObject:
      return "noSuchObject";
    case Binding::NoSuchInstance:
      return "noSuchInstance";
    case Binding::EndOfMibView:
      return "endOfMibView";
    default:
      return "value";
  }
}

Binding read_binding(const netsnmp_variable_list* v, SnmpValue& out) {
  auto bytes = [&] { return std::string(reinterpret_cast<const char*>(v->val.string), v->val_len); };
  switch (v->type) {
    case ASN_INTEGER:
      out.kind = SnmpKind::Integer, out.integer = static_cast<std::int32_t>(*v->val.integer);
      break;
    case ASN_OCTET_STR:
      out.kind = SnmpKind::OctetString, out.bytes = bytes();
      break;
    case ASN_OBJECT_ID:
      out.kind = SnmpKind::ObjectId, out.oid = to_oid(v->val.objid, v->val_len / sizeof(oid));
      break;
    case ASN_IPADDRESS:
      if (v->val_len != 4) return Binding::Undecodable;
      out.kind = SnmpKind::IpAddress, out.bytes = bytes();
      break;
    case ASN_COUNTER:
      out.kind = SnmpKind::Counter32, out.number = static_cast<std::uint32_t>(*v->val.integer);
      break;
    case ASN_GAUGE:
      out.kind = SnmpKind::Gauge32, out.number = static_cast<std::uint32_t>(*v->val.integer);
      break;
    case ASN_TIMETICKS:
      out.kind = SnmpKind::TimeTicks, out.number = static_cast<std::uint32_t>(*v->val.integer);
      break;
    case ASN_OPAQUE:
      out.kind = SnmpKind::Opaque, out.bytes = bytes();
      break;
    // The library unwraps these from an Opaque; shown as the Opaque they came in.
    case ASN_OPAQUE_FLOAT:
      if (v->val_len != sizeof(float)) return Binding::Undecodable;
      out.kind = SnmpKind::Opaque, out.bytes = opaque_float_bytes(*v->val.floatVal);
      break;
    case ASN_OPAQUE_DOUBLE:
      if (v->val_len != sizeof(double)) return Binding::Undecodable;
      out.kind = SnmpKind::Opaque, out.bytes = opaque_double_bytes(*v->val.doubleVal);
      break;
    case ASN_OPAQUE_I64:
    case ASN_OPAQUE_U64:
    case ASN_OPAQUE_COUNTER64: {
      if (v->val_len != sizeof(counter64)) return Binding::Undecodable;
      std::uint64_t n = (static_cast<std::uint64_t>(v->val.counter64->high) << 32) | v->val.counter64->low;
      out.kind = SnmpKind::Opaque;
      out.bytes = v->type == ASN_OPAQUE_I64 ? opaque_i64_bytes(static_cast<std::int64_t>(n))
                                            : opaque_u64_bytes(static_cast<std::uint8_t>(v->type), n);
      break;
    }
    case ASN_COUNTER64:
      out.kind = SnmpKind::Counter64;
      out.number = (static_cast<std::uint64_t>(v->val.counter64->high) << 32) | v->val.counter64->low;
      break;
    case ASN_NULL:
      return Binding::Unspecified;
    case SNMP_NOSUCHOBJECT:
      return Binding::NoSuchObject;
    case SNMP_NOSUCHINSTANCE:
      return Binding::NoSuchInstance;
    case SNMP_ENDOFMIBVIEW:
      return Binding::EndOfMibView;
    default:
      return Binding::Undecodable;
  }
  return Binding::Value;
}

std::string binding_text(const Oid& o, Binding b) {
  return fmt::format("{} = {}", oid_text(o), binding_name(b));
}

struct Bound {
  Oid oid;
  SnmpValue value;
  Binding kind;
};

// Called after every parse of a received datagram with the parse status.
int note_undecodable(netsnmp_session* session, netsnmp_pdu*, int status) {
  if (status != SNMP_ERR_NOERROR && session && session->myvoid)
    ++static_cast<SnmpSession::Watch*>(session->myvoid)->undecodable;
  return 1;
}

}  // namespace

Result<std::unique_ptr<SnmpSession>> SnmpSession::open(const std::string& host, const std::string& community,
                                                       const SnmpSettings& cfg) {
  std::string ip = trim(host);
  unsigned char buf[sizeof(in6_addr)];
  bool v4 = ::inet_pton(AF_INET, ip.c_str(), buf) == 1;
  bool v6 = !v4 && ::inet_pton(AF_INET6, ip.c_str(), buf) == 1;
  if (!v4 && !v6) return Error{fmt::format("'{}' is not a valid IP address", host)};
  init_library();

  std::string peer = v4 ? fmt::format("udp:{}:161", ip) : fmt::format("udp6:[{}]:161", ip);
  netsnmp_session s;
  snmp_sess_init(&s);
  s.version = SNMP_VERSION_2c;
  s.peername = peer.data();
  // The bytes exactly as given; an empty community goes out empty.
  std::string comm = community;
  s.community = reinterpret_cast<u_char*>(comm.data());
  s.community_len = comm.size();
  s.timeout = cfg.timeout_us;
  s.retries = cfg.retries;
  auto watch = std::make_unique<Watch>();
  s.myvoid = watch.get();  // the application's own field, copied into the session the hook sees
  // Opened as the library's own open does, with a hook after parsing: a
  // reply it cannot decode is otherwise dropped without a word.
  errno = 0;
  netsnmp_transport* transport = netsnmp_tdomain_transport_full("snmp", s.peername, 0, "udp,udp6", nullptr);
  int open_errno = errno;
  void* handle = transport ? snmp_sess_add_ex(&s, transport, nullptr, nullptr, note_undecodable, nullptr,
                                              nullptr, nullptr, nullptr)
                           : nullptr;
  if (!handle) {
    int lib = 0, sys = 0;
    char* text = nullptr;
    snmp_error(&s, &lib, &sys, &text);
    if (!transport) sys = open_errno;
    std::string why =
        sys ? "error creating socket: " + os_error_text(sys) : std::string(text ? text : "unknown error");
    std::free(text);
    return Error{"SNMP client init failed: " + why};
  }
  return std::unique_ptr<SnmpSession>(new SnmpSession(handle, std::move(watch)));
}

SnmpSession::~SnmpSession() { snmp_sess_close(handle_); }

namespace {

Result<std::vector<Bound>> bindings_of(const netsnmp_pdu& resp);

// Sends one request and checks the response's error status; the bindings.
// Undecodable datagrams are passed over while the wait lasts, so that a
// stray one cannot end it; when no answer came, they are what is reported.
Result<std::vector<Bound>> exchange(void* handle, SnmpSession::Watch& watch, netsnmp_pdu* request) {
  netsnmp_pdu* raw = nullptr;
  unsigned undecodable = watch.undecodable;
  int status = snmp_sess_synch_response(handle, request, &raw);
  PduPtr resp(raw, &snmp_free_pdu);
  if (status == STAT_TIMEOUT && watch.undecodable != undecodable)
    return Error{"error decoding incoming message: the agent's reply could not be decoded"};
  if (status == STAT_TIMEOUT) return Error{"operation timed out"};
  if (status != STAT_SUCCESS || !resp) {
    int lib = 0, sys = 0;
    char* text = nullptr;
    snmp_sess_error(handle, &lib, &sys, &text);
    std::string why = text ? text : "unknown error";
    std::free(text);
    if (lib == SNMPERR_BAD_SENDTO) return Error{"error sending message: " + why};
    if (lib == SNMPERR_BAD_ASN1_BUILD || lib == SNMPERR_TOO_LONG)
      return Error{"error encoding outgoing message: " + why};
    return Error{"error receiving message: " + why};
  }
  return bindings_of(*resp);
}

Result<std::vector<Bound>> bindings_of(const netsnmp_pdu& r) {
  const netsnmp_pdu* resp = &r;
  if (resp->errstat != SNMP_ERR_NOERROR)
    return Error{fmt::format("invalid PDU in response: error status {} ({}) at index {}",
                             snmp_errstring(static_cast<int>(resp->errstat)), resp->errstat, resp->errindex)};
  std::vector<Bound> out;
  for (auto* v = resp->variables; v; v = v->next_variable) {
    Bound b;
    b.oid = to_oid(v->name, v->name_length);
    b.kind = read_binding(v, b.value);
    if (b.kind == Binding::Undecodable)
      return Error{fmt::format("error decoding incoming message: unsupported value type 0x{:02x} for {}",
                               static_cast<unsigned>(v->type), oid_text(b.oid))};
    out.push_back(std::move(b));
  }
  return out;
}

netsnmp_pdu* request_for(int type, const std::vector<Oid>& oids) {
  netsnmp_pdu* pdu = snmp_pdu_create(type);
  for (const auto& o : oids) {
    auto arcs = from_oid(o);
    snmp_add_null_var(pdu, arcs.data(), arcs.size());
  }
  return pdu;
}

}  // namespace

Result<std::vector<SnmpReplyBinding>> decode_snmp_reply(std::span<const std::uint8_t> datagram) {
  init_library();
  netsnmp_session s;
  snmp_sess_init(&s);
  s.version = SNMP_VERSION_2c;
  PduPtr pdu(snmp_pdu_create(SNMP_MSG_RESPONSE), &snmp_free_pdu);
  std::vector<u_char> bytes(datagram.begin(), datagram.end());
  if (snmp_parse(nullptr, &s, pdu.get(), bytes.data(), bytes.size()) != SNMP_ERR_NOERROR)
    return Error{"error receiving message: unparseable reply"};
  auto answer = bindings_of(*pdu);
  if (!answer) return answer.error();
  std::vector<SnmpReplyBinding> rows;
  for (auto& b : *answer) {
    if (b.kind == Binding::Value)
      rows.push_back({b.oid, std::move(b.value)});
    else
      rows.push_back({b.oid, binding_text(b.oid, b.kind)});
  }
  return rows;
}

Result<SnmpResult> SnmpSession::get(const std::vector<Oid>& oids) {
  auto answer = exchange(handle_, *watch_, request_for(SNMP_MSG_GET, oids));
  if (!answer) return answer.error();
  auto& bound = *answer;
  if (bound.size() != oids.size())
    return Error{fmt::format("expected {} variable bindings, obtained {}", oids.size(), bound.size())};
  SnmpResult result;
  for (std::size_t i = 0; i < bound.size(); ++i) {
    auto& b = bound[i];
    // Bindings come back in the order asked; another OID answers something else.
    if (b.oid != oids[i])
      return Error{fmt::format("expected value for {}, obtained {}", oid_text(oids[i]), oid_text(b.oid))};
    if (b.kind != Binding::Value) return Error{"failed binding encountered: " + binding_text(b.oid, b.kind)};
    result[b.oid] = std::move(b.value);  // a repeated OID keeps the last value
  }
  return result;
}

Result<SnmpResult> SnmpSession::walk(const Oid& root, std::size_t limit) {
  SnmpResult result;
  Oid from = root;
  bool more = true;
  while (more && result.size() < limit) {
    netsnmp_pdu* pdu = request_for(SNMP_MSG_GETBULK, {from});
    pdu->non_repeaters = 0;
    pdu->max_repetitions = 20;
    auto answer = exchange(handle_, *watch_, pdu);
    if (!answer) return answer.error();
    auto& bound = *answer;
    // An empty answer cannot move the walk on: take it as the end.
    if (bound.empty()) break;
    bool end_of_view = false;
    std::vector<Bound*> taken;
    for (auto& b : bound) {
      if (b.kind == Binding::EndOfMibView) {
        end_of_view = true;
        continue;
      }
      if (b.kind != Binding::Value)
        return Error{"failed binding encountered: " + binding_text(b.oid, b.kind)};
      if (!(from < b.oid))
        return Error{fmt::format("expected value after {}, obtained {}", oid_text(from), oid_text(b.oid))};
      taken.push_back(&b);
    }
    std::sort(taken.begin(), taken.end(), [](const Bound* a, const Bound* b) { return a->oid < b->oid; });
    for (std::size_t i = 1; i < taken.size(); ++i)
      if (taken[i]->oid == taken[i - 1]->oid)
        return Error{fmt::format("multiple values obtained for {}: {}", oid_text(taken[i]->oid),
                                 show_snmp_value(taken[i]->value).value)};
    for (auto* b : taken) {
      if (!oid_within(b->oid, root) || result.size() >= limit) {
        more = false;
        break;
      }
      from = b->oid;
      result.emplace(b->oid, std::move(b->value));
    }
    if (end_of_view) more = false;
  }
  if (!result.empty()) return result;

  // Nothing below the root: it may be a leaf itself.
  auto answer = exchange(handle_, *watch_, request_for(SNMP_MSG_GET, {root}));
  if (!answer) return answer.error();
  auto& bound = *answer;
  if (bound.size() != 1)
    return Error{fmt::format("expected {} variable bindings, obtained {}", 1, bound.size())};
  auto& b = bound.front();
  if (b.oid != root)
    return Error{fmt::format("expected value for {}, obtained {}", oid_text(root), oid_text(b.oid))};
  if (b.kind == Binding::NoSuchObject || b.kind == Binding::NoSuchInstance) return result;
  if (b.kind != Binding::Value) return Error{"failed binding encountered: " + binding_text(b.oid, b.kind)};
  result.emplace(b.oid, std::move(b.value));
  return result;
}

}  // namespace vx
