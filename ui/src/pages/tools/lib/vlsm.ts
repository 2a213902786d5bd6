import { broadcastOf, ipv4Subnet, ipv4ToNumber, isIpv4, maskOf, numberToIpv4, type Ipv4Subnet } from "./ip";

export interface Cidr {
  address: string;
  prefix: number;
}

export interface VlsmAllocation {
  label: string;
  hostsRequested: number;
  prefix: number;
  subnet: Ipv4Subnet;
}

export interface FreeBlock {
  cidr: string;
  addresses: number;
}

export interface VlsmPlan {
  base: string;
  basePrefix: number;
  allocations: VlsmAllocation[];
  leftover: FreeBlock[];
  usedAddresses: number;
  totalAddresses: number;
}

export interface HostRequest {
  label: string;
  hosts: number;
}

export function parseCidr(text: string): Cidr {
  const t = text.trim();
  const slash = t.indexOf("/");
  if (slash < 0) throw new Error(`Missing prefix in "${t}" (expected a.b.c.d/n)`);
  const address = t.slice(0, slash);
  const rest = t.slice(slash + 1);
  if (!isIpv4(address)) throw new Error(`Invalid IPv4 in "${t}"`);
  if (!/^\d+$/.test(rest) || Number(rest) > 32) throw new Error(`Invalid prefix in "${t}" (expected 0–32)`);
  return { address: address.trim(), prefix: Number(rest) };
}

export function parseHostCounts(text: string): HostRequest[] {
  return text
    .split(/[\s,]+/)
    .filter(Boolean)
    .map((part, i) => {
      if (!/^\d+$/.test(part) || Number(part) < 1) {
        throw new Error(`"${part}" is not a positive whole number of hosts`);
      }
      return { label: `Subnet ${i + 1}`, hosts: Number(part) };
    });
}

export function vlsmPrefixForHosts(hosts: number): number {
  if (hosts <= 1) return 32;
  if (hosts === 2) return 31;
  for (let p = 30; p >= 0; p--) if (2 ** (32 - p) - 2 >= hosts) return p;
  return 0;
}

export function freeBlocks(from: number, end: number): FreeBlock[] {
  const out: FreeBlock[] = [];
  let cursor = from;
  while (cursor < end) {
    const align = cursor === 0 ? 2 ** 32 : lowestBit(cursor);
    let size = 1;
    while (size * 2 <= align && size * 2 <= end - cursor) size *= 2;
    out.push({ cidr: `${numberToIpv4(cursor)}/${32 - Math.log2(size)}`, addresses: size });
    cursor += size;
  }
  return out;
}

function lowestBit(n: number): number {
  let bit = 1;
  while (bit <= n && n % (bit * 2) === 0) bit *= 2;
  return bit;
}

export function allocateVlsm(baseText: string, requests: HostRequest[]): VlsmPlan {
  const base = parseCidr(baseText);
  const start = (ipv4ToNumber(base.address) & maskOf(base.prefix)) >>> 0;
  const total = 2 ** (32 - base.prefix);
  const end = start + total;
  const order = requests.map((r, i) => ({ r, i })).sort((a, b) => b.r.hosts - a.r.hosts || a.i - b.i);
  const placed = new Map<number, VlsmAllocation>();
  let cursor = start;
  for (const { r, i } of order) {
    const prefix = vlsmPrefixForHosts(r.hosts);
    const size = 2 ** (32 - prefix);
    const at = Math.ceil(cursor / size) * size;
    if (at + size > end) {
      throw new Error(`Cannot fit "${r.label}" (${r.hosts} hosts → /${prefix}) — ${baseText.trim()} is exhausted`);
    }
    placed.set(i, { label: r.label, hostsRequested: r.hosts, prefix, subnet: ipv4Subnet(numberToIpv4(at), prefix) });
    cursor = at + size;
  }
  const allocations = requests.map((_, i) => placed.get(i)!);
  return {
    base: numberToIpv4(start),
    basePrefix: base.prefix,
    allocations,
    leftover: freeBlocks(cursor, end),
    usedAddresses: allocations.reduce((sum, a) => sum + a.subnet.totalAddresses, 0),
    totalAddresses: total,
  };
}

export function aggregateCidrs(text: string): string[] {
  const blocks = text
    .split(/[\s,]+/)
    .filter(Boolean)
    .map((part) => {
      const c = parseCidr(part);
      return { start: (ipv4ToNumber(c.address) & maskOf(c.prefix)) >>> 0, prefix: c.prefix };
    })
    .sort((a, b) => a.start - b.start || a.prefix - b.prefix);
  const size = (p: number) => 2 ** (32 - p);
  const kept: typeof blocks = [];
  for (const b of blocks) {
    const last = kept[kept.length - 1];
    if (last && b.start >= last.start && b.start + size(b.prefix) <= last.start + size(last.prefix)) continue;
    kept.push(b);
  }
  for (let merged = true; merged;) {
    merged = false;
    for (let i = 0; i + 1 < kept.length; i++) {
      const a = kept[i];
      const b = kept[i + 1];
      const s = size(a.prefix);
      if (a.prefix === b.prefix && a.prefix > 0 && b.start === a.start + s && a.start % (2 * s) === 0) {
        kept.splice(i, 2, { start: a.start, prefix: a.prefix - 1 });
        merged = true;
        break;
      }
    }
  }
  return kept.map((b) => `${numberToIpv4(b.start)}/${b.prefix}`);
}

export interface Containment {
  inside: boolean;
  network: string;
  /** Null for /31 and /32, whose addresses are all hosts (RFC 3021). */
  broadcast: string | null;
}

export function containsAddress(address: string, networkText: string): Containment {
  if (!isIpv4(address)) throw new Error("Invalid IPv4 address");
  const c = parseCidr(networkText);
  const mask = maskOf(c.prefix);
  const net = (ipv4ToNumber(c.address) & mask) >>> 0;
  const subnet = ipv4Subnet(c.address, c.prefix);
  return {
    inside: (ipv4ToNumber(address) & mask) >>> 0 === net,
    network: numberToIpv4(net),
    broadcast: broadcastOf(subnet),
  };
}
