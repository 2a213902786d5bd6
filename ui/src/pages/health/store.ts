// Minimal stand-in for the Health page's store; the Health page's own version replaces it.
import { create } from "zustand";
import { callCommand, errorText } from "../../frame/bridge";
import type { SpeedResult } from "../speed/store";

export type HealthReport = Record<string, unknown>;

export interface HealthFinding {
  key: string;
  severity: "critical" | "warning" | "info";
  label: string;
}

interface HealthState {
  phase: "idle" | "scanning" | "done";
  report: HealthReport | null;
  error: string | null;
  run: () => Promise<void>;
}

export const HealthStore = create<HealthState>((set) => ({
  phase: "idle",
  report: null,
  error: null,
  run: async () => {
    set({ phase: "scanning", error: null, report: null });
    try {
      const report = await callCommand<HealthReport>("health_check", {});
      set({ phase: "done", report });
    } catch (e) {
      set({ phase: "done", report: null, error: errorText(e) });
    }
  },
}));

const n = (v: unknown): number | null => (typeof v === "number" ? v : null);

export function deriveFindings(report: HealthReport, speed?: SpeedResult | null): HealthFinding[] {
  const out: HealthFinding[] = [];
  const latency = n(report.latencyMs);
  if (report.online === false) out.push({ key: "offline", severity: "critical", label: "No internet connectivity" });
  else if (latency !== null && latency > 150)
    out.push({ key: "high-latency", severity: "warning", label: "High latency to the internet" });
  if (report.dnsOk === false) out.push({ key: "dns-fail", severity: "critical", label: "DNS resolution is failing" });
  const rssi = n(report.wifiRssi);
  if (report.wifiSsid && rssi !== null && rssi < -70)
    out.push({ key: "weak-wifi", severity: "warning", label: "Weak WiFi signal" });
  if (typeof report.linkDuplex === "string" && /half/i.test(report.linkDuplex))
    out.push({ key: "half-duplex", severity: "critical", label: "Half-duplex link mismatch" });
  if ((n(report.inputErrors) ?? 0) > 0 || (n(report.outputErrors) ?? 0) > 0 || (n(report.collisions) ?? 0) > 0)
    out.push({ key: "link-errors", severity: "warning", label: "Physical-layer link errors" });
  const pmtu = n(report.pmtu);
  if (pmtu !== null && pmtu < 1500) out.push({ key: "restricted-mtu", severity: "info", label: "Restricted path MTU" });
  const ttfb = n(report.httpTtfbMs);
  if (ttfb !== null && ttfb > 500) out.push({ key: "high-ttfb", severity: "warning", label: "Slow HTTP response (TTFB)" });
  const retrans = speed ? n(speed.retransPct) : null;
  if (retrans !== null && retrans > 2)
    out.push({ key: "high-retransmits", severity: "warning", label: "High TCP retransmissions" });
  return out;
}

export function isHealthy(report: HealthReport | null): boolean {
  if (!report) return false;
  const latency = n(report.latencyMs);
  return report.online === true && report.dnsOk === true && (latency === null || latency <= 150);
}

export function healthFindingLabels(report: HealthReport, speed?: SpeedResult | null): string[] {
  return deriveFindings(report, speed).map((f) => f.label);
}

export function healthReportMarkdown(report: HealthReport, speed?: SpeedResult | null): string {
  const lines = ["# Network Health Report", ""];
  lines.push(`- Online: ${report.online === true ? "yes" : "no"}`);
  lines.push(`- DNS: ${report.dnsOk === true ? "OK" : "failing"}`);
  for (const label of healthFindingLabels(report, speed)) lines.push(`- ${label}`);
  return lines.join("\n");
}
