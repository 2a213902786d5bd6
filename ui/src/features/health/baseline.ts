import { readStored, writeStored } from "../../lib/storage";
import type { HealthReport } from "./report";

export const BASELINE_KEY = "vextorin_health_baseline";

export interface Baseline {
  report: HealthReport;
  capturedAt: number;
}

export type Direction = "better" | "worse" | "neutral";

export interface BaselineDelta {
  key: keyof HealthReport;
  label: string;
  before: string;
  after: string;
  changed: boolean;
  direction: Direction;
}

type Field =
  | { key: keyof HealthReport; label: string; kind: "number"; suffix: string; higher: Direction }
  | { key: keyof HealthReport; label: string; kind: "yesno"; yes: string; no: string }
  | { key: keyof HealthReport; label: string; kind: "text" };

const num = (key: keyof HealthReport, label: string, suffix: string, higher: Direction): Field => ({
  key,
  label,
  kind: "number",
  suffix,
  higher,
});
const text = (key: keyof HealthReport, label: string): Field => ({ key, label, kind: "text" });

export const BASELINE_FIELDS: Field[] = [
  { key: "online", label: "Connectivity", kind: "yesno", yes: "Online", no: "Offline" },
  num("latencyMs", "Internet latency", " ms", "worse"),
  { key: "dnsOk", label: "DNS resolution", kind: "yesno", yes: "OK", no: "Failing" },
  num("dnsMs", "DNS time", " ms", "worse"),
  text("gateway", "Gateway"),
  num("gatewayLatencyMs", "Gateway latency", " ms", "worse"),
  text("interface", "Interface"),
  text("localIp", "Local IP"),
  num("pmtu", "Path MTU", " B", "better"),
  num("wifiRssi", "WiFi RSSI", " dBm", "neutral"),
  num("wifiSignalPct", "WiFi signal", "%", "better"),
  text("linkSpeed", "Link speed"),
  text("linkDuplex", "Duplex"),
  num("inputErrors", "Input errors", "", "worse"),
  num("outputErrors", "Output errors", "", "worse"),
  num("httpConnectMs", "HTTP connect", " ms", "worse"),
  num("httpTlsMs", "TLS handshake", " ms", "worse"),
  num("httpTtfbMs", "HTTP TTFB", " ms", "worse"),
];

function numText(v: unknown, suffix: string): string {
  if (typeof v !== "number" || !Number.isFinite(v)) return "—";
  return `${Number.isInteger(v) ? v : Math.round(v * 10) / 10}${suffix}`;
}

function asNumber(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

function delta(f: Field, a: unknown, b: unknown): BaselineDelta {
  const base = { key: f.key, label: f.label };
  if (f.kind === "number") {
    const x = asNumber(a);
    const y = asNumber(b);
    const changed = x !== y;
    let direction: Direction = "neutral";
    if (changed && x !== null && y !== null && f.higher !== "neutral") {
      const rose = y > x;
      direction = (f.higher === "worse") === rose ? "worse" : "better";
    }
    return { ...base, before: numText(x, f.suffix), after: numText(y, f.suffix), changed, direction };
  }
  if (f.kind === "yesno") {
    const show = (v: unknown) => (typeof v === "boolean" ? (v ? f.yes : f.no) : "—");
    const present = typeof a === "boolean" && typeof b === "boolean";
    const changed = (a ?? null) !== (b ?? null);
    const direction: Direction = changed && present ? (b ? "better" : "worse") : "neutral";
    return { ...base, before: show(a), after: show(b), changed, direction };
  }
  const norm = (v: unknown) => (typeof v === "string" ? v : null);
  const show = (v: unknown) => norm(v) || "—";
  return { ...base, before: show(a), after: show(b), changed: norm(a) !== norm(b), direction: "neutral" };
}

export function compareToBaseline(before: HealthReport, now: HealthReport): BaselineDelta[] {
  return BASELINE_FIELDS.map((f) => delta(f, before[f.key], now[f.key]));
}

export function loadBaseline(): Baseline | null {
  const raw = readStored(BASELINE_KEY);
  if (raw === null) return null;
  try {
    const v = JSON.parse(raw) as unknown;
    if (!v || typeof v !== "object") return null;
    const o = v as Record<string, unknown>;
    if (!o.report || typeof o.report !== "object") return null;
    if (typeof o.capturedAt !== "number" || !Number.isFinite(o.capturedAt)) return null;
    return { report: o.report as HealthReport, capturedAt: o.capturedAt };
  } catch {
    return null;
  }
}

export function storeBaseline(b: Baseline | null): void {
  if (b === null) {
    try {
      window.localStorage.removeItem(BASELINE_KEY);
    } catch {
      // storage unavailable: the baseline is gone for this run anyway
    }
    return;
  }
  writeStored(BASELINE_KEY, JSON.stringify(b));
}
