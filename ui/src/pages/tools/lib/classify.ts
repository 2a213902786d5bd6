import { expandIpv6, ipv4ToNumber, isIpv4, maskOf } from "./ip";

export interface AddressClass {
  version: 4 | 6;
  category: string;
  scope: string;
  rfc?: string;
  description: string;
  isGlobal: boolean;
  legacyClass?: string;
}

type Row = [range: string, category: string, scope: string, rfc: string, description: string];

const PRIVATE = "Private-use network; not globally routable.";

const IPV4_SPECIAL_RANGES: Row[] = [
  ["255.255.255.255/32", "Limited broadcast", "special", "RFC 919", "Limited broadcast destination."],
  ["0.0.0.0/8", '"This" network', "unspecified", "RFC 1122", "Source-only; this host on this network."],
  ["127.0.0.0/8", "Loopback", "loopback", "RFC 1122", "Host-internal loopback; never on the wire."],
  ["10.0.0.0/8", "Private", "private", "RFC 1918", PRIVATE],
  ["172.16.0.0/12", "Private", "private", "RFC 1918", PRIVATE],
  ["192.168.0.0/16", "Private", "private", "RFC 1918", PRIVATE],
  ["100.64.0.0/10", "Shared (CGNAT)", "private", "RFC 6598", "Carrier-grade NAT shared address space."],
  ["169.254.0.0/16", "Link-local", "link-local", "RFC 3927", "Auto-configuration (APIPA); single link only."],
  ["192.0.0.0/24", "IETF protocol", "reserved", "RFC 6890", "IETF protocol assignments."],
  ["192.0.2.0/24", "Documentation", "special", "RFC 5737", "TEST-NET-1, for documentation/examples."],
  ["198.51.100.0/24", "Documentation", "special", "RFC 5737", "TEST-NET-2, for documentation/examples."],
  ["203.0.113.0/24", "Documentation", "special", "RFC 5737", "TEST-NET-3, for documentation/examples."],
  ["198.18.0.0/15", "Benchmarking", "reserved", "RFC 2544", "Network device benchmark testing."],
  ["192.88.99.0/24", "6to4 anycast", "reserved", "RFC 7526", "Deprecated 6to4 relay anycast."],
  ["224.0.0.0/4", "Multicast", "multicast", "RFC 5771", "IPv4 multicast (class D)."],
  ["240.0.0.0/4", "Reserved", "reserved", "RFC 1112", "Reserved for future use (class E)."],
];

const IPV6_SPECIAL_RANGES: Row[] = [
  ["::/128", "Unspecified", "unspecified", "RFC 4291", "The unspecified address."],
  ["::1/128", "Loopback", "loopback", "RFC 4291", "Host-internal loopback."],
  ["::ffff:0:0/96", "IPv4-mapped", "special", "RFC 4291", "IPv4 address mapped into IPv6."],
  ["64:ff9b::/96", "NAT64", "special", "RFC 6052", "Well-known prefix for IPv4/IPv6 translation."],
  ["100::/64", "Discard", "reserved", "RFC 6666", "Discard-only address block."],
  ["2001:db8::/32", "Documentation", "special", "RFC 3849", "Reserved for documentation/examples."],
  ["2001::/23", "IETF protocol", "reserved", "RFC 2928", "IETF protocol assignments."],
  ["2002::/16", "6to4", "global", "RFC 3056", "6to4 tunnelling prefix."],
  ["fc00::/7", "Unique local (ULA)", "private", "RFC 4193", "Locally assigned; not globally routed."],
  ["fe80::/10", "Link-local", "link-local", "RFC 4291", "Valid on a single link only."],
  ["ff00::/8", "Multicast", "multicast", "RFC 4291", "IPv6 multicast."],
  ["2000::/3", "Global unicast", "global", "RFC 3587", "Globally routable unicast address."],
];

function v6(text: string): bigint {
  return BigInt(`0x${expandIpv6(text).replace(/:/g, "")}`);
}

function legacyClass(first: number): string {
  if (first < 128) return "A";
  if (first < 192) return "B";
  if (first < 224) return "C";
  if (first < 240) return "D (multicast)";
  return "E (reserved)";
}

export function classifyAddress(text: string): AddressClass | null {
  const t = text.trim();
  if (isIpv4(t)) {
    const n = ipv4ToNumber(t);
    const legacy = legacyClass(n >>> 24);
    for (const [range, category, scope, rfc, description] of IPV4_SPECIAL_RANGES) {
      const [net, p] = range.split("/");
      const mask = maskOf(Number(p));
      if ((n & mask) >>> 0 === ipv4ToNumber(net)) {
        return { version: 4, category, scope, rfc, description, isGlobal: false, legacyClass: legacy };
      }
    }
    return {
      version: 4,
      category: "Public",
      scope: "global",
      description: "Globally routable unicast address.",
      isGlobal: true,
      legacyClass: legacy,
    };
  }
  let value: bigint;
  try {
    value = v6(t);
  } catch {
    return null;
  }
  for (const [range, category, scope, rfc, description] of IPV6_SPECIAL_RANGES) {
    const [net, p] = range.split("/");
    const host = BigInt(128 - Number(p));
    if (value >> host === v6(net) >> host) {
      return { version: 6, category, scope, rfc, description, isGlobal: scope === "global" };
    }
  }
  return {
    version: 6,
    category: "Reserved",
    scope: "reserved",
    description: "Not currently allocated for general use.",
    isGlobal: false,
  };
}
