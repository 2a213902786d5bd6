import { initI18n } from "../../i18n";
import type { SpeedResult } from "../../lib/speed/store";

export interface HealthReport {
  online: boolean;
  latencyMs: number | null;
  publicAnchor: string | null;
  publicAnchorFamily: "ipv4" | "ipv6" | null;
  dnsOk: boolean;
  dnsMs: number | null;
  interface: string | null;
  localIp: string | null;
  mac: string | null;
  gateway: string | null;
  gatewayMac: string | null;
  gatewayLatencyMs: number | null;
  wifiSsid: string | null;
  wifiRssi: number | null;
  wifiNoise: number | null;
  wifiChannel: string | null;
  wifiPhy: string | null;
  wifiRate: number | null;
  wifiSignalPct: number | null;
  wifiRssiEstimated: boolean;
  linkSpeed: string | null;
  linkDuplex: string | null;
  linkStatus: string | null;
  inputErrors: number | null;
  outputErrors: number | null;
  collisions: number | null;
  pmtu: number | null;
  httpDnsMs: number | null;
  httpConnectMs: number | null;
  httpTlsMs: number | null;
  httpTtfbMs: number | null;
}

export type FindingKey =
  | "offline"
  | "high-latency"
  | "dns-fail"
  | "weak-wifi"
  | "half-duplex"
  | "link-errors"
  | "restricted-mtu"
  | "high-ttfb"
  | "high-retransmits";

export type Severity = "critical" | "warning" | "info";

export interface HealthFinding {
  key: FindingKey;
  severity: Severity;
  label: string;
}

export const LATENCY_LIMIT_MS = 150;
export const GOOD_LATENCY_MS = 60;
export const WEAK_WIFI_DBM = -70;
export const SLOW_TTFB_MS = 500;
export const HIGH_RETRANS_PCT = 2;
export const FALLBACK_TRACE_TARGET = "1.1.1.1";
export const PUBLIC_RESOLVERS = ["1.1.1.1", "8.8.8.8"];

/** A finding's title in English whatever the chosen language: the Markdown report and the remote-check worker use it. */
export function findingTitle(key: FindingKey): string {
  return initI18n().t(`health.findings.${key}`, { lng: "en" });
}

function finding(key: FindingKey, severity: Severity): HealthFinding {
  return { key, severity, label: findingTitle(key) };
}

export function deriveFindings(report: HealthReport, speed?: SpeedResult | null): HealthFinding[] {
  const out: HealthFinding[] = [];
  if (report.online === false) out.push(finding("offline", "critical"));
  else if (report.online === true && report.latencyMs != null && report.latencyMs > LATENCY_LIMIT_MS) {
    out.push(finding("high-latency", "warning"));
  }
  if (report.dnsOk === false) out.push(finding("dns-fail", "critical"));
  if (report.wifiSsid && report.wifiRssi != null && report.wifiRssi < WEAK_WIFI_DBM) {
    out.push(finding("weak-wifi", "warning"));
  }
  if (report.linkDuplex && report.linkDuplex.toLowerCase().includes("half")) {
    out.push(finding("half-duplex", "critical"));
  }
  if ((report.inputErrors ?? 0) > 0 || (report.outputErrors ?? 0) > 0 || (report.collisions ?? 0) > 0) {
    out.push(finding("link-errors", "warning"));
  }
  if (report.pmtu != null && report.pmtu < 1500) out.push(finding("restricted-mtu", "info"));
  if (report.httpTtfbMs != null && report.httpTtfbMs > SLOW_TTFB_MS) out.push(finding("high-ttfb", "warning"));
  if (speed && speed.retransPct != null && speed.retransPct > HIGH_RETRANS_PCT) {
    out.push(finding("high-retransmits", "warning"));
  }
  return out;
}

/** The gateway answered (a ping or its MAC): a fault is then beyond the router, not in the local link. */
export function gatewayAnswers(report: HealthReport | null | undefined): boolean {
  return report != null && (report.gatewayLatencyMs != null || report.gatewayMac != null);
}

/** The advice under a finding, by the facts of the report it came from. */
export function adviceKey(key: FindingKey, report: HealthReport | null | undefined): string {
  switch (key) {
    case "offline":
      return gatewayAnswers(report) ? "health.advice.offlineBeyondRouter" : "health.advice.offline";
    case "high-latency":
      return "health.advice.highLatency";
    case "dns-fail":
      return "health.advice.dnsFail";
    default:
      return "health.advice.other";
  }
}

export function isHealthy(report: HealthReport | null | undefined): boolean {
  if (!report) return false;
  // A critical finding (a half-duplex link) is never shown under a healthy verdict.
  return (
    report.online === true &&
    report.dnsOk === true &&
    (report.latencyMs == null || report.latencyMs <= LATENCY_LIMIT_MS) &&
    !deriveFindings(report).some((f) => f.severity === "critical")
  );
}

export type LatencyGrade = "good" | "warn" | "bad";

export function latencyGrade(report: HealthReport): LatencyGrade {
  if (!report.online || report.latencyMs == null) return "bad";
  if (report.latencyMs <= GOOD_LATENCY_MS) return "good";
  if (report.latencyMs <= LATENCY_LIMIT_MS) return "warn";
  return "bad";
}

export function isWireless(report: HealthReport): boolean {
  if (report.wifiSsid) return true;
  return /wi-fi|wifi|wlan|wireless|airport/i.test(report.interface ?? "");
}

export const PREVIEW_REPORT: HealthReport = {
  online: true,
  latencyMs: 18,
  publicAnchor: "1.1.1.1",
  publicAnchorFamily: "ipv4",
  dnsOk: true,
  dnsMs: 12,
  interface: "en0",
  localIp: "192.168.1.42",
  mac: "a4:5e:60:12:34:56",
  gateway: "192.168.1.1",
  gatewayMac: "00:11:22:33:44:55",
  gatewayLatencyMs: 3,
  wifiSsid: "Office-WiFi",
  wifiRssi: -45,
  wifiNoise: -92,
  wifiSignalPct: null,
  wifiRssiEstimated: false,
  wifiChannel: "36 (5GHz, 80MHz)",
  wifiPhy: "802.11ax",
  wifiRate: 866.5,
  linkSpeed: "1000baseT",
  linkDuplex: "full-duplex",
  linkStatus: "active",
  inputErrors: 0,
  outputErrors: 0,
  collisions: 0,
  pmtu: 1500,
  httpDnsMs: 4.5,
  httpConnectMs: 8.2,
  httpTlsMs: 14.1,
  httpTtfbMs: 28.5,
};
