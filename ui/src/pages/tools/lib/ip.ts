import { formatNumber } from "../../../lib/format";
// Address arithmetic for the calculators: IPv4 in 32-bit numbers, IPv6 in BigInt.

export interface Ipv4Subnet {
  prefix: number;
  netmask: string;
  wildcard: string;
  network: string;
  broadcast: string;
  firstHost: string;
  lastHost: string;
  usableHosts: number;
  totalAddresses: number;
  binaryNetmask: string;
  binaryNetwork: string;
  isPointToPoint: boolean;
  isHostRoute: boolean;
}

/** The broadcast address of a subnet that has one: a /31 or /32 has none, all its addresses are hosts (RFC 3021). */
export function broadcastOf(s: Ipv4Subnet): string | null {
  return s.isPointToPoint || s.isHostRoute ? null : s.broadcast;
}

export interface Ipv6Prefix {
  prefix: number;
  network: string;
  networkExpanded: string;
  firstAddress: string;
  lastAddress: string;
  totalAddresses: bigint;
}

export function isIpv4(text: string): boolean {
  const parts = text.trim().split(".");
  if (parts.length !== 4) return false;
  return parts.every((p) => /^\d{1,3}$/.test(p) && Number(p) <= 255 && String(Number(p)) === p);
}

export function ipv4ToNumber(text: string): number {
  return text
    .trim()
    .split(".")
    .reduce((acc, p) => acc * 256 + Number(p), 0);
}

export function numberToIpv4(n: number): string {
  return [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255].join(".");
}

export function maskOf(prefix: number): number {
  return prefix === 0 ? 0 : (0xffffffff << (32 - prefix)) >>> 0;
}

function binary(n: number): string {
  return n.toString(2).padStart(32, "0").match(/.{8}/g)!.join(".");
}

export function ipv4Subnet(address: string, prefix: number): Ipv4Subnet {
  if (!isIpv4(address)) throw new Error("Invalid IPv4 address");
  if (!Number.isInteger(prefix) || prefix < 0 || prefix > 32) throw new Error("Prefix must be 0–32");
  const mask = maskOf(prefix);
  const network = (ipv4ToNumber(address) & mask) >>> 0;
  const total = 2 ** (32 - prefix);
  const broadcast = network + total - 1;
  let first = network + 1;
  let last = broadcast - 1;
  let usable = total - 2;
  if (prefix === 32) {
    first = last = network;
    usable = 1;
  } else if (prefix === 31) {
    first = network;
    last = broadcast;
    usable = 2;
  }
  return {
    prefix,
    netmask: numberToIpv4(mask),
    wildcard: numberToIpv4(~mask >>> 0),
    network: numberToIpv4(network),
    broadcast: numberToIpv4(broadcast),
    firstHost: numberToIpv4(first),
    lastHost: numberToIpv4(last),
    usableHosts: usable,
    totalAddresses: total,
    binaryNetmask: binary(mask),
    binaryNetwork: binary(network),
    isPointToPoint: prefix === 31,
    isHostRoute: prefix === 32,
  };
}

export function expandIpv6(text: string): string {
  let s = text.trim().toLowerCase();
  const zone = s.indexOf("%");
  if (zone >= 0) s = s.slice(0, zone);
  const lastColon = s.lastIndexOf(":");
  const tail = s.slice(lastColon + 1);
  if (tail.includes(".")) {
    if (!isIpv4(tail)) throw new Error("Invalid embedded IPv4");
    const n = ipv4ToNumber(tail);
    s = `${s.slice(0, lastColon + 1)}${(n >>> 16).toString(16)}:${(n & 0xffff).toString(16)}`;
  }
  const halves = s.split("::");
  if (halves.length > 2) throw new Error("Invalid IPv6 ('::' used more than once)");
  let groups: string[];
  if (halves.length === 2) {
    const head = halves[0] ? halves[0].split(":") : [];
    const rest = halves[1] ? halves[1].split(":") : [];
    if (head.length + rest.length > 8) throw new Error("Invalid IPv6 (too many groups)");
    groups = [...head, ...Array(8 - head.length - rest.length).fill("0"), ...rest];
  } else {
    groups = s.split(":");
    if (groups.length !== 8) throw new Error("Invalid IPv6 (expected 8 groups)");
  }
  for (const g of groups) if (!/^[0-9a-f]{1,4}$/.test(g)) throw new Error(`Invalid IPv6 group "${g}"`);
  return groups.map((g) => g.padStart(4, "0")).join(":");
}

export function ipv6ToBigInt(text: string): bigint {
  return BigInt(`0x${expandIpv6(text).replace(/:/g, "")}`);
}

const MAX128 = (1n << 128n) - 1n;

export function compressIpv6(value: bigint): string {
  if (value < 0n || value > MAX128) throw new Error("IPv6 value out of range");
  const groups = Array.from({ length: 8 }, (_, i) => Number((value >> BigInt(112 - 16 * i)) & 0xffffn));
  let bestStart = -1;
  let bestLen = 0;
  for (let i = 0; i < 8;) {
    if (groups[i] !== 0) {
      i++;
      continue;
    }
    let j = i;
    while (j < 8 && groups[j] === 0) j++;
    if (j - i > bestLen) {
      bestStart = i;
      bestLen = j - i;
    }
    i = j;
  }
  const hex = groups.map((g) => g.toString(16));
  if (bestLen < 2) return hex.join(":");
  return `${hex.slice(0, bestStart).join(":")}::${hex.slice(bestStart + bestLen).join(":")}`;
}

function expandedText(value: bigint): string {
  return value.toString(16).padStart(32, "0").match(/.{4}/g)!.join(":");
}

export function ipv6Subnet(address: string, prefix: number): Ipv6Prefix {
  let value: bigint;
  try {
    value = ipv6ToBigInt(address);
  } catch {
    throw new Error("Invalid IPv6 address");
  }
  if (!Number.isInteger(prefix) || prefix < 0 || prefix > 128) throw new Error("Prefix must be 0–128");
  const hostBits = BigInt(128 - prefix);
  const mask = (MAX128 >> hostBits) << hostBits;
  const network = value & mask;
  const last = network | (~mask & MAX128);
  return {
    prefix,
    network: compressIpv6(network),
    networkExpanded: expandedText(network),
    firstAddress: compressIpv6(network),
    lastAddress: compressIpv6(last),
    totalAddresses: 1n << hostBits,
  };
}

export function isIpv6(text: string): boolean {
  try {
    expandIpv6(text);
    return true;
  } catch {
    return false;
  }
}

const SUPERSCRIPT = "⁰¹²³⁴⁵⁶⁷⁸⁹";

export function formatBigCount(n: number | bigint): string {
  const big = BigInt(n);
  if (big < 1_000_000_000_000n) return formatNumber(big);
  const digits = big.toString();
  const exp = String(digits.length - 1)
    .split("")
    .map((d) => SUPERSCRIPT[Number(d)])
    .join("");
  return `${digits[0]}.${digits.slice(1, 3)} × 10${exp}`;
}
