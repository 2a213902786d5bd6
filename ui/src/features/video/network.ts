import { failureInEnglish } from "../../i18n/failure";
import { isMessage } from "../../i18n/message";
import { formatRate } from "../../lib/speed/rating";
import type { SpeedResult } from "../../lib/speed/store";
import { gradeHigherBetter, gradeLowerBetter, natStatus } from "./grading";
import type { PlatformTarget } from "./targets";
import { detailOf, valueOf } from "./texts";
import type { PlatformReach, VideoCheckItem } from "./types";
import { formatNumber } from "../../lib/format";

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
  /** Present when the server's name gave no address in time: the server was never asked. */
  lookupError?: string;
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
  open: "natOpen",
  cone: "natCone",
  restricted: "natRestricted",
  symmetric: "natSymmetric",
  blocked: "natBlocked",
  unknown: "natUnknown",
};

function stunChecks(stun: StunResult | null): { checks: VideoCheckItem[]; idleRtt: number | null } {
  const rows = (stun?.servers ?? []).filter((r) => r.reachable && typeof r.rttAvgMs === "number");
  if (rows.length === 0) {
    // An error answer means UDP got out: the server refused, nothing blocked it.
    const refused = (stun?.servers ?? []).find((r) => typeof r.error === "string");
    // No name resolved: nothing was sent, so nothing says UDP is blocked.
    const servers = stun?.servers ?? [];
    const unresolved = servers.length > 0 && servers.every((r) => typeof r.lookupError === "string");
    const why = refused
      ? detailOf("stunRefused", { server: refused.label, error: refused.error ?? "" })
      : detailOf(unresolved ? "stunUnresolved" : "stunBlocked");
    const bad = (id: string, label: string): VideoCheckItem => ({
      id,
      label,
      status: "bad",
      ...valueOf(refused ? "errorAnswer" : "noResponse"),
      unmeasured: true,
      ...why,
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
        ...detailOf("roundTrip", { server: best.label }),
      },
      {
        id: "jitter",
        label: "Jitter",
        status: gradeLowerBetter(best.jitterMs, 30, 50),
        value: best.jitterMs === null ? "—" : `${formatNumber(best.jitterMs, 1)} ms`,
      },
      { id: "loss", label: "Packet loss", status: gradeLowerBetter(best.lossPct, 1, 3), value: `${formatNumber(best.lossPct, 1)}%` },
    ],
    idleRtt: best.rttBestMs ?? avg,
  };
}

/** "SSID · ch 36", or the channel alone. */
function wifiChannelDetail(ssid: string | null, channel: string) {
  return ssid ? detailOf("wifiSsidChannel", { ssid, channel }) : detailOf("wifiChannel", { channel });
}

function natCheck(nat: string): VideoCheckItem {
  const item: VideoCheckItem = { id: "nat", label: "NAT type", status: natStatus(nat), ...valueOf(NAT_VALUES[nat] ?? "natUnknown") };
  if (nat === "symmetric") Object.assign(item, detailOf("natSymmetric"));
  if (nat === "blocked") Object.assign(item, detailOf("natBlocked"));
  return item;
}

function wifiCheck(link: LinkQuality | null): VideoCheckItem {
  if (!link || (link.wifiRssi === null && link.wifiSignalPct === null)) {
    return {
      id: "wifi",
      label: "WiFi signal",
      status: "skip",
      ...valueOf("wired"),
      ...detailOf("noWifi"),
    };
  }
  if (link.wifiRssi !== null) {
    const item: VideoCheckItem = {
      id: "wifi",
      label: "WiFi signal",
      status: gradeHigherBetter(link.wifiRssi, -60, -70),
      ...(link.wifiRssiEstimated ? valueOf("rssiEstimated", { rssi: link.wifiRssi }) : { value: `${link.wifiRssi} dBm` }),
    };
    if (link.wifiChannel) Object.assign(item, wifiChannelDetail(link.wifiSsid, link.wifiChannel));
    else if (link.wifiSsid) item.detail = link.wifiSsid;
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
  if (pmtu === null) return { id: "mtu", label: "Path MTU", status: "skip", ...valueOf("notMeasured") };
  const item: VideoCheckItem = { id: "mtu", label: "Path MTU", status: gradeHigherBetter(pmtu, 1492, 1400), value: `${pmtu} B` };
  if (pmtu < 1500) Object.assign(item, detailOf("reducedMtu"));
  return item;
}

export function platformReach(platforms: readonly PlatformTarget[], rows: readonly ReachRow[]): PlatformReach[] {
  return platforms.map((p) => {
    const mine = rows.filter((r) => r.id === p.id);
    const endpoints: VideoCheckItem[] = mine.map((r) => ({
      id: `reach-${p.id}-${r.host}-${r.port}`,
      label: r.label,
      status: r.reachable ? "good" : "bad",
      ...(r.reachable ? (r.rttMs === null ? valueOf("reachable") : { value: `${Math.round(r.rttMs)} ms` }) : valueOf("blocked")),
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
      { id: "latency", label: "Latency", status: "good", value: "22 ms", ...detailOf("roundTrip", { server: "Google STUN" }) },
      { id: "jitter", label: "Jitter", status: "good", value: "6.4 ms" },
      { id: "loss", label: "Packet loss", status: "good", value: "0.2%" },
      natCheck("cone"),
      { id: "wifi", label: "WiFi signal", status: "good", value: "-52 dBm", ...wifiChannelDetail("Office-WiFi", "36") },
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

export function bandwidthChecks(result: SpeedResult, error: unknown, idleRtt: number | null): VideoCheckItem[] {
  if (result.downMbps === null && result.upMbps === null) {
    const detail =
      error === null || error === undefined
        ? detailOf("noSpeedResult")
        : { detail: failureInEnglish(error), detailText: isMessage(error) && !(error instanceof Error) ? error : undefined };
    return [
      { id: "download", label: "Download", status: "skip", value: "—", ...detail },
      { id: "upload", label: "Upload", status: "skip", value: "—", ...detail },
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
            ...detailOf("bufferbloatAdded"),
          };
        })()
      : { id: "bufferbloat", label: "Bufferbloat", status: "skip", value: "—", ...detailOf("bufferbloatNeeds") };
  return [
    { id: "download", label: "Download", status: gradeHigherBetter(result.downMbps, 3.8, 1.2), value: mbps(result.downMbps) },
    {
      id: "upload",
      label: "Upload",
      status: gradeHigherBetter(result.upMbps, 3.8, 1.2),
      value: mbps(result.upMbps),
      ...detailOf("uploadSeen"),
    },
    bufferbloat,
  ];
}
