import type { Translate } from "../../i18n/message";
export interface Neighbor {
  protocol: string;
  deviceId: string | null;
  portId: string | null;
  platform: string | null;
  software: string | null;
  vlan: number | null;
  capabilities: string[];
  mgmtAddress: string | null;
  portDescription: string | null;
  sourceMac: string;
  ttl: number | null;
}

export interface LoggedPort {
  id: string;
  location: string;
  timestamp: number;
  protocol: string;
  deviceId: string | null;
  portId: string | null;
  vlan: number | null;
  sourceMac: string;
  mgmtAddress: string | null;
}

export function neighborKey(n: Pick<Neighbor, "protocol" | "sourceMac" | "portId">): string {
  return `${n.protocol}:${n.sourceMac}:${n.portId ?? ""}`;
}

export function isWirelessInterface(name: string | null | undefined): boolean {
  if (!name) return false;
  const s = name.toLowerCase();
  if (["wi-fi", "wifi", "wlan", "wireless", "airport"].some((w) => s.includes(w))) return true;
  return s.startsWith("wl") || /^en0(?!\w)/.test(s);
}

const present = (v: unknown) => v !== null && v !== undefined && v !== "";

/** The text the card's copy button puts on the clipboard. */
/** The card's copied summary, one labelled line per known field, in the language `t` speaks. */
export function neighborSummary(n: Neighbor, t: Translate): string {
  const line = (key: string, value: unknown) => t(`discovery.neighborSummary.${key}`, { value: String(value) });
  const lines = [line("switch", n.deviceId ?? "?"), line("port", n.portId ?? "?")];
  if (present(n.vlan)) lines.push(line("vlan", n.vlan));
  if (present(n.mgmtAddress)) lines.push(line("mgmtIp", n.mgmtAddress));
  if (present(n.platform)) lines.push(line("platform", n.platform));
  lines.push(line("protocol", n.protocol), line("sourceMac", n.sourceMac));
  return lines.join("\n");
}

function isLoggedPort(v: unknown): v is LoggedPort {
  if (typeof v !== "object" || v === null) return false;
  const o = v as Record<string, unknown>;
  return typeof o.id === "string" && typeof o.location === "string" && typeof o.timestamp === "number";
}

/** The stored audit log; anything unreadable reads as an empty list. */
export function parseLoggedPorts(text: string | null): LoggedPort[] {
  if (!text) return [];
  try {
    const v: unknown = JSON.parse(text);
    return Array.isArray(v) && v.every(isLoggedPort) ? v : [];
  } catch {
    return [];
  }
}
