import { formatRate } from "../speed/rating";
import type { SpeedResult } from "../speed/store";
import { gradeHigherBetter, gradeLowerBetter, natStatus } from "./grading";
import type { PlatformTarget } from "./targets";
import type { PlatformReach, VideoCheckItem } from "./types";

export interface StunRow {
  label: string;
  host: string;
  reachable: boolean;
  rttAvgMs: number | null;
  rttBestMs: number | null;
  rttWorstMs: number | null;
  jitterMs: number | null;
  lossPct: number;
  mappedAddr: string | null;
  /** Present when the server answered, but only with an error response ("401 Unauthorized"). */
  error?: string;
}
export interface StunResult {
  servers: StunRow[];
  nat: string;
}
export interface ReachRow {
  id: string;
  label: string;
  host: string;
  port: number;
  proto: string;
  reachable: boolean;
  rttMs: number | null;
}
export interface LinkQuality {
  wifiSsid: string | null;
  wifiRssi: number | null;
  wifiSignalPct: number | null;
  wifiRssiEstimated: boolean;
  wifiChannel: string | null;
  pmtu: number | null;
}

export interface NetworkOutcome {
  checks: VideoCheckItem[];
  platforms: PlatformReach[];
  nat: string;
  idleRtt: number | null;
}

const NAT_VALUES: Record<string, string> = {
  open: "Open",
  cone: "Cone (P2P OK)",
  restricted: "Restricted",
  symmetric: "Symmetric",
  blocked: "UDP blocked",
  unknown: "Unknown",
};

function stunChecks(stun: StunResult | null): { checks: VideoCheckItem[]; idleRtt: number | null } {
  const rows = (stun?.servers ?? []).filter((r) => r.reachable && typeof r.rttAvgMs === "number");
  if (rows.length === 0) {
    // An error answer means UDP got out: the server refused, nothing blocked it.
    const refused = (stun?.servers ?? []).find((r) => typeof r.error === "string");
    const bad = (id: string, label: string): VideoCheckItem => ({
      id,
      label,
      status: "bad",
      value: refused ? "Error answer" : "No response",
      unmeasured: true,
      detail: refused
        ? `${refused.label} answered with an error (${refused.error}) — UDP gets out, but no round trip was measured`
        : "STUN/UDP didn't get out — a firewall may be blocking media ports",
    });
    return { checks: [bad("latency", "Latency"), bad("jitter", "Jitter"), bad("loss", "Packet loss")], idleRtt: null };
  }
  const best = rows.reduce((a, b) => ((b.rttAvgMs as number) < (a.rttAvgMs as number) ? b : a));
  const avg = best.rttAvgMs as number;
  return {
    checks: [
      {
        id: "latency",
        label: "Latency",
        status: gradeLowerBetter(avg, 150, 300),
        value: `${Math.round(avg)} ms`,
        detail: `Round-trip to ${best.label}`,
      },
      {
        id: "jitter",
        label: "Jitter",
        status: gradeLowerBetter(best.jitterMs, 30, 50),
        value: best.jitterMs === null ? "—" : `${best.jitterMs.toFixed(1)} ms`,
      },
      { id: "loss", label: "Packet loss", status: gradeLowerBetter(best.lossPct, 1, 3), value: `${best.lossPct.toFixed(1)}%` },
    ],
    idleRtt: best.rttBestMs ?? avg,
  };
}

function natCheck(nat: string): VideoCheckItem {
  const item: VideoCheckItem = { id: "nat", label: "NAT type", status: natStatus(nat), value: NAT_VALUES[nat] ?? "Unknown" };
  if (nat === "symmetric") item.detail = "Calls must relay through TURN — adds latency";
  if (nat === "blocked") item.detail = "Outbound UDP appears blocked";
  return item;
}

function wifiCheck(link: LinkQuality | null): VideoCheckItem {
  if (!link || (link.wifiRssi === null && link.wifiSignalPct === null)) {
    return {
      id: "wifi",
      label: "WiFi signal",
      status: "skip",
      value: "Wired / n/a",
      detail: "No WiFi link — a wired connection is ideal for calls",
    };
  }
  if (link.wifiRssi !== null) {
    const detail = [link.wifiSsid, link.wifiChannel ? `ch ${link.wifiChannel}` : null].filter(Boolean).join(" · ");
    const item: VideoCheckItem = {
      id: "wifi",
      label: "WiFi signal",
      status: gradeHigherBetter(link.wifiRssi, -60, -70),
      value: `${link.wifiRssi} dBm${link.wifiRssiEstimated ? " (est.)" : ""}`,
    };
    if (detail) item.detail = detail;
    return item;
  }
  const item: VideoCheckItem = {
    id: "wifi",
    label: "WiFi signal",
    status: gradeHigherBetter(link.wifiSignalPct, 70, 45),
    value: `${link.wifiSignalPct}%`,
  };
  if (link.wifiSsid) item.detail = link.wifiSsid;
  return item;
}

function mtuCheck(link: LinkQuality | null): VideoCheckItem {
  const pmtu = link?.pmtu ?? null;
  if (pmtu === null) return { id: "mtu", label: "Path MTU", status: "skip", value: "Not measured" };
  const item: VideoCheckItem = { id: "mtu", label: "Path MTU", status: gradeHigherBetter(pmtu, 1492, 1400), value: `${pmtu} B` };
  if (pmtu < 1500) item.detail = "Reduced MTU can fragment media (VPN/tunnel?)";
  return item;
}

export function platformReach(platforms: readonly PlatformTarget[], rows: readonly ReachRow[]): PlatformReach[] {
  return platforms.map((p) => {
    const mine = rows.filter((r) => r.id === p.id);
    const endpoints: VideoCheckItem[] = mine.map((r) => ({
      id: `reach-${p.id}-${r.host}-${r.port}`,
      label: r.label,
      status: r.reachable ? "good" : "bad",
      value: r.reachable ? (r.rttMs === null ? "Reachable" : `${Math.round(r.rttMs)} ms`) : "Blocked",
      detail: `${r.host}:${r.port}/${r.proto}`,
    }));
    const reachable = mine.filter((r) => r.reachable).length;
    const total = mine.length || p.endpoints.length;
    const status = mine.length === 0 ? "skip" : reachable === 0 ? "bad" : reachable < mine.length ? "warn" : "good";
    return { id: p.id, label: p.label, status, reachable, total, endpoints };
  });
}

export function networkChecks(
  stun: StunResult | null,
  reach: readonly ReachRow[],
  link: LinkQuality | null,
  platforms: readonly PlatformTarget[],
): NetworkOutcome {
  const nat = stun?.nat ?? "unknown";
  const { checks, idleRtt } = stunChecks(stun);
  return {
    checks: [...checks, natCheck(nat), wifiCheck(link), mtuCheck(link)],
    platforms: platformReach(platforms, reach),
    nat,
    idleRtt,
  };
}

/** Fixed results shown outside the desktop shell. */
export function demoNetwork(platforms: readonly PlatformTarget[]): NetworkOutcome {
  return {
    checks: [
      { id: "latency", label: "Latency", status: "good", value: "22 ms", detail: "Round-trip to Google STUN" },
      { id: "jitter", label: "Jitter", status: "good", value: "6.4 ms" },
      { id: "loss", label: "Packet loss", status: "good", value: "0.2%" },
      natCheck("cone"),
      { id: "wifi", label: "WiFi signal", status: "good", value: "-52 dBm", detail: "Office-WiFi · ch 36" },
      { id: "mtu", label: "Path MTU", status: "good", value: "1500 B" },
    ],
    platforms: platforms.map((p) => ({
      id: p.id,
      label: p.label,
      status: "good",
      reachable: p.endpoints.length,
      total: p.endpoints.length,
      endpoints: p.endpoints.map((e) => ({
        id: `reach-${p.id}-${e.host}-${e.port}`,
        label: e.label,
        status: "good",
        value: "31 ms",
        detail: `${e.host}:${e.port}/${e.proto}`,
      })),
    })),
    nat: "cone",
    idleRtt: 22,
  };
}

const mbps = (v: number | null) => (v === null ? "—" : `${formatRate(v)} Mbps`);

export function bandwidthChecks(result: SpeedResult, error: string | null, idleRtt: number | null): VideoCheckItem[] {
  if (result.downMbps === null && result.upMbps === null) {
    const detail = error ?? "The speed test didn't produce a result";
    return [
      { id: "download", label: "Download", status: "skip", value: "—", detail },
      { id: "upload", label: "Upload", status: "skip", value: "—", detail },
      { id: "bufferbloat", label: "Bufferbloat", status: "skip", value: "—" },
    ];
  }
  const bufferbloat: VideoCheckItem =
    idleRtt !== null && result.latencyMs !== null
      ? (() => {
          const added = Math.max(0, result.latencyMs - idleRtt);
          return {
            id: "bufferbloat",
            label: "Bufferbloat",
            status: gradeLowerBetter(added, 30, 100),
            value: `+${Math.round(added)} ms`,
            detail: "Latency added while the link is saturated",
          };
        })()
      : { id: "bufferbloat", label: "Bufferbloat", status: "skip", value: "—", detail: "Needs both idle and loaded latency" };
  return [
    { id: "download", label: "Download", status: gradeHigherBetter(result.downMbps, 3.8, 1.2), value: mbps(result.downMbps) },
    {
      id: "upload",
      label: "Upload",
      status: gradeHigherBetter(result.upMbps, 3.8, 1.2),
      value: mbps(result.upMbps),
      detail: "What others see of you",
    },
    bufferbloat,
  ];
}
