/*
 * Wraps one libnl socket for talking to the kernel's nl80211 family. open() connects it and stores
 * the family id, which dump() puts into each request. Answers and events reach the caller through
 * a C callback that parses the attributes and calls the handler passed as its argument. dump() and
 * read_events() each install their own callback just before receiving, so the handler need only
 * live for that call.
 */
#include "platform/nl80211.hpp"

#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>

#include <cerrno>

#include "util/os_error.hpp"

namespace vx::platform {

namespace {

// The attribute table lives on this stack frame and points into the message, so a handler must
// copy what it wants to keep. A message that does not parse is dropped without stopping the rest.
int on_valid(nl_msg* msg, void* arg) {
  nlattr* tb[NL80211_ATTR_MAX + 1] = {};
  auto* gh = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(msg)));
  if (nla_parse(tb, NL80211_ATTR_MAX, genlmsg_attrdata(gh, 0), genlmsg_attrlen(gh, 0), nullptr) == 0)
    (*static_cast<const Nl80211::Handler*>(arg))(tb);
  return NL_SKIP;
}

int on_event(nl_msg* msg, void* arg) {
  nlattr* tb[NL80211_ATTR_MAX + 1] = {};
  auto* gh = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(msg)));
  if (nla_parse(tb, NL80211_ATTR_MAX, genlmsg_attrdata(gh, 0), genlmsg_attrlen(gh, 0), nullptr) == 0)
    (*static_cast<const Nl80211::EventHandler*>(arg))(gh->cmd, tb);
  return NL_SKIP;
}

// From libnl's negative return codes.
Result<void> nl_result(int rc) {
  // Counts such as the bytes sent are success too. Errors are stored with their sign turned
  // positive.
  if (rc >= 0) return {};
  return Error{nl_geterror(rc), -rc};
}

}  // namespace

void Nl80211::Free::operator()(nl_sock* s) const { nl_socket_free(s); }

Result<void> Nl80211::open() {
  sock_.reset(nl_socket_alloc());
  if (!sock_) return nl_result(-NLE_NOMEM);
  // Cleared first, so that a value left by an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  if (int rc = genl_connect(sock_.get()); rc < 0) {
    // libnl words every system failure it has no name for (no descriptor
    // left...) "Unspecific failure": the system's own reason says more.
    int err = errno;
    if (rc == -NLE_FAILURE && err) return Error{os_error_text(err), -rc};
    return nl_result(rc);
  }
  // A negative result is kept rather than returned as an error; available() reads it.
  family_ = genl_ctrl_resolve(sock_.get(), "nl80211");
  return {};
}

Result<void> Nl80211::dump(std::uint8_t cmd, std::uint32_t ifindex, const Handler& handler) {
  nl_msg* msg = nlmsg_alloc();
  if (!msg) return nl_result(-NLE_NOMEM);
  genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, family_, 0, NLM_F_DUMP, cmd, 0);
  // Index 0 adds no filter, so the request covers all interfaces.
  if (ifindex) nla_put_u32(msg, NL80211_ATTR_IFINDEX, ifindex);
  nl_socket_modify_cb(sock_.get(), NL_CB_VALID, NL_CB_CUSTOM, on_valid, const_cast<Handler*>(&handler));
  int rc = nl_send_auto(sock_.get(), msg);
  nlmsg_free(msg);
  if (rc < 0) return nl_result(rc);
  return nl_result(nl_recvmsgs_default(sock_.get()));
}

Result<void> Nl80211::subscribe(const char* group) {
  int id = genl_ctrl_resolve_grp(sock_.get(), "nl80211", group);
  if (id < 0) return nl_result(id);
  if (int rc = nl_socket_add_membership(sock_.get(), id); rc < 0) return nl_result(rc);
  // Events come unasked, out of any sequence.
  nl_socket_disable_seq_check(sock_.get());
  return nl_result(nl_socket_set_nonblocking(sock_.get()));
}

int Nl80211::fd() const { return nl_socket_get_fd(sock_.get()); }

Result<void> Nl80211::read_events(const EventHandler& handler) {
  nl_socket_modify_cb(sock_.get(), NL_CB_VALID, NL_CB_CUSTOM, on_event, const_cast<EventHandler*>(&handler));
  int rc = nl_recvmsgs_default(sock_.get());
  // On the non-blocking socket, NLE_AGAIN just means that nothing is waiting.
  return nl_result(rc == -NLE_AGAIN ? 0 : rc);
}

}  // namespace vx::platform
