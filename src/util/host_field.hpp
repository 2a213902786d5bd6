#pragma once
// What a host field may hold, one rule for every command that takes a host,
// checked before anything goes on the wire: an IP address, or a host name
// that in its wire form (IDNA) is at most 253 octets, in labels of 1 to 63
// letters, digits, hyphens (not first or last) and underscores (service
// labels such as _sip._tcp), with one final dot allowed.
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vx {

struct HostUse {
  // An IPv6 address with a zone (fe80::1%eth1): only where the tool
  // connects to the address itself; a name lookup cannot use one.
  bool zone = false;
  // The root name "." on its own (a DNS question may ask about it).
  bool root = false;
};

// The host as it goes on the wire (its A-label form for an international
// name), or the words saying why it cannot be a host: "Invalid domain name:
// <host>", or the IDNA refusal of idna_wire_name. `host` is trimmed and not
// empty; the caller answers an empty field in its own words.
Result<std::string> host_field(std::string_view host, HostUse use = {});

}  // namespace vx
