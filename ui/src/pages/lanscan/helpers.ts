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

/** Comma list of ports; each piece read by its leading digits, kept when 1..65535. */
export function parsePorts(text: string): number[] {
  if (text.trim() === "") return [];
  const out: number[] = [];
  for (const piece of text.split(",")) {
    const m = /^\d+/.exec(piece.trim());
    if (!m) continue;
    const n = Number(m[0]);
    if (n >= 1 && n <= 65535) out.push(n);
  }
  return out;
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
