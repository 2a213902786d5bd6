import type { InterfaceInfo } from "../../lib/stores/interfaces";
import type { WifiNetwork } from "./types";

export const DEFAULT_CIDR = "192.168.1.0/24";

/** The /24 of the first usable IPv4 address of an up, non-loopback interface. */
export function defaultSweepCidr(interfaces: InterfaceInfo[]): string | null {
  for (const iface of interfaces) {
    if (!iface.is_up || iface.is_loopback) continue;
    for (const addr of iface.ipv4 ?? []) {
      const parts = addr.split(".");
      if (parts.length === 4 && parts[0] !== "127") return `${parts[0]}.${parts[1]}.${parts[2]}.0/24`;
    }
  }
  return null;
}

/** The ports a sweep probes when none are given (the back end's own list). */
export const DEFAULT_SWEEP_PORTS = [22, 80, 443, 445, 3389] as const;

/**
 * A comma list of ports, blank for the defaults; a piece that is not a port 1–65535 refuses the
 * whole list, worded as the port scan's own refusals (the error table translates them).
 */
export function parsePorts(text: string): number[] | Error {
  const out: number[] = [];
  for (const raw of text.split(",")) {
    const piece = raw.trim();
    if (piece === "") continue;
    if (!/^\d+$/.test(piece)) return new Error(`Invalid port: ${piece}`);
    const n = Number(piece);
    if (n < 1 || n > 65535) return new Error(`Ports must be 1–65535: ${piece}`);
    out.push(n);
  }
  return out;
}

/** The addresses a sweep of an IPv4 block probes, as the back end counts them; null when the text is no block. */
export function sweepHostCount(cidr: string): number | null {
  const m = /^\s*\d{1,3}(?:\.\d{1,3}){3}\s*\/\s*(\d{1,2})\s*$/.exec(cidr);
  if (!m) return null;
  const p = Number(m[1]);
  if (p > 32) return null;
  return p <= 30 ? 2 ** (32 - p) - 2 : p === 31 ? 2 : 1;
}

// The back end's probe plan: 128 hosts at once, each host's ports one after the other, 0.6 s each at most.
const SWEEP_HOSTS_AT_ONCE = 128;
const SWEEP_CONNECT_MS = 600;

/** The longest a sweep of `hosts` addresses and `ports` ports takes when nothing answers. */
export function sweepExpectMs(hosts: number, ports: number): number {
  return Math.ceil(hosts / SWEEP_HOSTS_AT_ONCE) * ports * SWEEP_CONNECT_MS;
}

export function formatLease(secs: number | null | undefined): string {
  if (secs === null || secs === undefined) return "—";
  if (secs % 86400 === 0) return `${secs / 86400} d`;
  if (secs % 3600 === 0) return `${secs / 3600} h`;
  if (secs % 60 === 0) return `${secs / 60} m`;
  return `${secs} s`;
}

export function signalBars(signal: number | null | undefined): number {
  if (signal === null || signal === undefined) return 0;
  if (signal >= -55) return 4;
  if (signal >= -65) return 3;
  if (signal >= -75) return 2;
  if (signal >= -85) return 1;
  return 0;
}

export function isOpenSecurity(security: string | null | undefined): boolean {
  if (!security) return false;
  const lower = security.toLowerCase();
  return lower.includes("open") || lower === "none" || lower === "--";
}

/** Strongest first; rows without a signal last; ties keep the scan's order. */
export function sortBySignal(rows: WifiNetwork[]): WifiNetwork[] {
  const strength = (r: WifiNetwork) => (typeof r.signal === "number" ? r.signal : -999);
  return [...rows].sort((a, b) => strength(b) - strength(a));
}

export type OsGroup = "mac" | "windows" | "linux" | "unknown";

export function detectOs(platform: string, userAgent: string): OsGroup {
  if (/mac/i.test(platform) || /mac os x/i.test(userAgent)) return "mac";
  if (/win/i.test(platform) || /windows/i.test(userAgent)) return "windows";
  if (/linux/i.test(platform) || /linux/i.test(userAgent)) return "linux";
  return "unknown";
}

export function currentOs(): OsGroup {
  return detectOs(navigator.platform ?? "", navigator.userAgent ?? "");
}
