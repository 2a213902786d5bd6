import { describe, expect, it } from "vitest";
import { classifyAddress } from "./classify";
import { broadcastOf, compressIpv6, expandIpv6, formatBigCount, ipv4Subnet, ipv6Subnet, isIpv4 } from "./ip";
import { aggregateCidrs, allocateVlsm, containsAddress, parseCidr, parseHostCounts, vlsmPrefixForHosts } from "./vlsm";

describe("isIpv4", () => {
  it.each([
    ["192.168.1.10", true],
    [" 10.0.0.1 ", true],
    ["0.0.0.0", true],
    ["192.168.001.1", false],
    ["256.1.1.1", false],
    ["1.2.3", false],
    ["1.2.3.4.5", false],
    ["1.2.3.", false],
    ["a.b.c.d", false],
  ])("%j -> %s", (t, ok) => expect(isIpv4(t)).toBe(ok));
});

describe("ipv4Subnet", () => {
  it("/24 on a host address", () => {
    expect(ipv4Subnet("192.168.1.10", 24)).toMatchObject({
      network: "192.168.1.0",
      broadcast: "192.168.1.255",
      firstHost: "192.168.1.1",
      lastHost: "192.168.1.254",
      usableHosts: 254,
      totalAddresses: 256,
      netmask: "255.255.255.0",
      wildcard: "0.0.0.255",
      binaryNetmask: "11111111.11111111.11111111.00000000",
    });
  });
  it.each([
    [31, "10.0.0.0", "10.0.0.1", 2, true, false],
    [32, "10.0.0.0", "10.0.0.0", 1, false, true],
    [0, "0.0.0.1", "255.255.255.254", 4294967294, false, false],
  ])("/%i", (p, first, last, usable, p2p, host) => {
    expect(ipv4Subnet("10.0.0.0", p)).toMatchObject({
      firstHost: first,
      lastHost: last,
      usableHosts: usable,
      isPointToPoint: p2p,
      isHostRoute: host,
    });
  });
  it.each([
    ["192.168.001.1", 24, "Invalid IPv4 address"],
    ["10.0.0.1", 33, "Prefix must be 0–32"],
  ])("%s/%i fails", (a, p, msg) => expect(() => ipv4Subnet(a, p)).toThrow(msg));
});

describe("IPv6", () => {
  it.each([
    ["::", "0000:0000:0000:0000:0000:0000:0000:0000"],
    ["2001:DB8::1", "2001:0db8:0000:0000:0000:0000:0000:0001"],
    ["fe80::1%eth0", "fe80:0000:0000:0000:0000:0000:0000:0001"],
    ["::ffff:192.0.2.1", "0000:0000:0000:0000:0000:ffff:c000:0201"],
  ])("expands %s", (t, out) => expect(expandIpv6(t)).toBe(out));
  it.each([
    ["1::2::3", "Invalid IPv6 ('::' used more than once)"],
    ["1:2:3:4:5:6:7::8:9", "Invalid IPv6 (too many groups)"],
    ["1:2:3", "Invalid IPv6 (expected 8 groups)"],
    ["1::12345", 'Invalid IPv6 group "12345"'],
    ["::ffff:1.2.3", "Invalid embedded IPv4"],
  ])("refuses %s", (t, msg) => expect(() => expandIpv6(t)).toThrow(msg));
  it.each([
    ["1:0:0:2:0:0:0:3", "1:0:0:2::3"],
    ["1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"],
    ["1:0:0:2:3:0:0:4", "1::2:3:0:0:4"],
    ["0:0:0:0:0:0:0:0", "::"],
  ])("compresses %s", (t, out) => expect(compressIpv6(BigInt(`0x${expandIpv6(t).replace(/:/g, "")}`))).toBe(out));
  it("refuses values outside 128 bits", () => {
    expect(() => compressIpv6(1n << 128n)).toThrow("IPv6 value out of range");
  });
  it("/48 prefix", () => {
    const p = ipv6Subnet("2001:db8::1", 48);
    expect(p).toMatchObject({
      network: "2001:db8::",
      networkExpanded: "2001:0db8:0000:0000:0000:0000:0000:0000",
      lastAddress: "2001:db8:0:ffff:ffff:ffff:ffff:ffff",
    });
    expect(formatBigCount(p.totalAddresses)).toBe("1.20 × 10²⁴");
  });
});

it.each([
  [0, "0"],
  [4294967294, "4,294,967,294"],
  [999999999999, "999,999,999,999"],
  [2n ** 64n, "1.84 × 10¹⁹"],
])("formatBigCount(%s)", (n, text) => expect(formatBigCount(n)).toBe(text));

describe("classifyAddress", () => {
  it.each([
    ["100.64.1.1", "Shared (CGNAT)", "private", false, "A"],
    ["8.8.8.8", "Public", "global", true, "A"],
    ["255.255.255.255", "Limited broadcast", "special", false, "E (reserved)"],
    ["172.31.255.1", "Private", "private", false, "B"],
    ["172.32.0.1", "Public", "global", true, "B"],
    ["224.0.0.251", "Multicast", "multicast", false, "D (multicast)"],
    ["::ffff:192.0.2.1", "IPv4-mapped", "special", false, undefined],
    ["2001:db8::1", "Documentation", "special", false, undefined],
    ["2002::1", "6to4", "global", true, undefined],
    ["2606:4700::1", "Global unicast", "global", true, undefined],
    ["4000::1", "Reserved", "reserved", false, undefined],
  ])("%s", (t, category, scope, isGlobal, legacy) => {
    const c = classifyAddress(t)!;
    expect(c).toMatchObject({ category, scope, isGlobal });
    expect(c.legacyClass).toBe(legacy);
  });
  it("refuses non-addresses", () => expect(classifyAddress("192.168.1")).toBeNull());
});

describe("VLSM", () => {
  it("allocates largest first and lists what is left", () => {
    const plan = allocateVlsm("192.168.1.0/24", parseHostCounts("50, 20 10\n2"));
    expect(plan.allocations.map((a) => `${a.label} ${a.subnet.network}/${a.prefix}`)).toEqual([
      "Subnet 1 192.168.1.0/26",
      "Subnet 2 192.168.1.64/27",
      "Subnet 3 192.168.1.96/28",
      "Subnet 4 192.168.1.112/31",
    ]);
    expect(plan.leftover.map((b) => b.cidr)).toEqual(["192.168.1.114/31", "192.168.1.116/30", "192.168.1.120/29", "192.168.1.128/25"]);
    expect([plan.usedAddresses, plan.totalAddresses]).toEqual([114, 256]);
  });
  it("keeps request order in the table when sizes tie or rise", () => {
    const plan = allocateVlsm("10.0.0.0/24", parseHostCounts("2 60 2"));
    expect(plan.allocations.map((a) => a.subnet.network)).toEqual(["10.0.0.64", "10.0.0.0", "10.0.0.66"]);
  });
  it("reports what does not fit", () => {
    expect(() => allocateVlsm("192.168.1.0/26", parseHostCounts("100"))).toThrow(
      'Cannot fit "Subnet 1" (100 hosts → /25) — 192.168.1.0/26 is exhausted',
    );
  });
  it.each([
    [1, 32],
    [2, 31],
    [3, 29],
    [6, 29],
    [7, 28],
    [254, 24],
    [255, 23],
  ])("hosts %i -> /%i", (h, p) => expect(vlsmPrefixForHosts(h)).toBe(p));
  it.each([
    ["10.0.0.0", 'Missing prefix in "10.0.0.0" (expected a.b.c.d/n)'],
    ["10.0.0/8", 'Invalid IPv4 in "10.0.0/8"'],
    ["10.0.0.0/33", 'Invalid prefix in "10.0.0.0/33" (expected 0–32)'],
    ["10.0.0.0/x", 'Invalid prefix in "10.0.0.0/x" (expected 0–32)'],
  ])("parseCidr(%s) fails", (t, msg) => expect(() => parseCidr(t)).toThrow(msg));
  it.each(["0", "1.5", "-3", "ten"])("host count %s is refused", (t) =>
    expect(() => parseHostCounts(t)).toThrow(`"${t}" is not a positive whole number of hosts`),
  );
});

describe("aggregateCidrs", () => {
  it.each([
    ["192.168.0.0/24 192.168.1.0/24 192.168.2.0/24 192.168.3.0/24", ["192.168.0.0/22"]],
    ["10.0.0.0/24,10.0.1.0/24", ["10.0.0.0/23"]],
    ["10.0.1.0/24 10.0.2.0/24", ["10.0.1.0/24", "10.0.2.0/24"]],
    ["10.0.5.0/24 10.0.0.0/16", ["10.0.0.0/16"]],
    ["10.0.0.7/24 10.0.1.0/24", ["10.0.0.0/23"]],
  ])("%s", (t, out) => expect(aggregateCidrs(t)).toEqual(out));
});

it.each([
  ["192.168.1.42", "192.168.1.0/24", true],
  ["192.168.2.1", "192.168.1.0/24", false],
])("containsAddress(%s, %s)", (a, n, inside) => {
  expect(containsAddress(a, n)).toEqual({ inside, network: "192.168.1.0", broadcast: "192.168.1.255" });
});

// RFC 3021: a /31 link has two hosts and no broadcast; a /32 is one host.
it.each([
  ["10.0.0.0/30", "10.0.0.3"],
  ["10.0.0.0/31", null],
  ["10.0.0.1/32", null],
])("the broadcast of %s is %s, for a plan row and a containment check", (cidr, broadcast) => {
  const [address, prefix] = cidr.split("/");
  expect(broadcastOf(ipv4Subnet(address, Number(prefix)))).toBe(broadcast);
  expect(containsAddress(address, cidr).broadcast).toBe(broadcast);
});
