import type { CheckStatus, PlatformReach, VideoCheckItem } from "./types";

const isNum = (v: unknown): v is number => typeof v === "number" && !Number.isNaN(v);

export function gradeLowerBetter(value: number | null | undefined, good: number, warn: number): CheckStatus {
  if (!isNum(value)) return "skip";
  return value <= good ? "good" : value <= warn ? "warn" : "bad";
}

export function gradeHigherBetter(value: number | null | undefined, good: number, warn: number): CheckStatus {
  if (!isNum(value)) return "skip";
  return value >= good ? "good" : value >= warn ? "warn" : "bad";
}

export function natStatus(nat: string): CheckStatus {
  if (nat === "open" || nat === "cone") return "good";
  if (nat === "restricted") return "warn";
  if (nat === "symmetric" || nat === "blocked") return "bad";
  return "skip";
}

export function combineStatus(statuses: readonly CheckStatus[]): CheckStatus {
  const rated = statuses.filter((s) => s !== "skip");
  if (rated.length === 0) return "skip";
  if (rated.includes("bad")) return "bad";
  if (rated.includes("warn")) return "warn";
  return "good";
}

export const CHECK_WEIGHTS: Record<string, number> = {
  latency: 3,
  jitter: 3,
  loss: 3,
  upload: 3,
  download: 2,
  bufferbloat: 2,
  nat: 2,
  wifi: 2,
  mtu: 1,
  platforms: 2,
  camera: 1,
  microphone: 2,
  speaker: 1,
  system: 1,
};
const POINTS: Record<CheckStatus, number> = { good: 100, warn: 60, bad: 0, skip: 0 };

export function readinessScore(checks: readonly VideoCheckItem[], platforms: readonly PlatformReach[]): number {
  const entries = checks.map((c) => ({ id: c.id, status: c.status }));
  if (platforms.length) entries.push({ id: "platforms", status: combineStatus(platforms.map((p) => p.status)) });
  let total = 0;
  let divisor = 0;
  for (const e of entries) {
    if (e.status === "skip") continue;
    const weight = CHECK_WEIGHTS[e.id] ?? 1;
    total += POINTS[e.status] * weight;
    divisor += weight;
  }
  return divisor === 0 ? 0 : Math.round(total / divisor);
}

export function verdict(score: number): { status: CheckStatus; text: string } {
  if (score >= 80) return { status: "good", text: "Ready for video calls" };
  if (score >= 55) return { status: "warn", text: "Usable, with caveats" };
  return { status: "bad", text: "Likely to struggle on calls" };
}

export interface Advice {
  advice: string;
  action?: { label: string; route: string };
}

export const VIDEO_ADVICE: Record<string, Advice> = {
  latency: {
    advice:
      "High round-trip time adds audible delay and talk-over. Move closer to the router or use Ethernet, and trace the path to find where the latency is introduced.",
    action: { label: "Trace path", route: "/path" },
  },
  jitter: {
    advice:
      "Jitter (uneven packet timing) is the top cause of choppy audio and frozen video. It usually points to WiFi interference or a congested link — prefer 5 GHz/Ethernet and check for bufferbloat.",
    action: { label: "Run path analysis", route: "/path" },
  },
  loss: {
    advice:
      "Packet loss drops audio and pixelates video. Check WiFi signal and for a saturated uplink; a wired connection almost always fixes it.",
    action: { label: "Trace path", route: "/path" },
  },
  bufferbloat: {
    advice:
      "Latency spikes hard under load (bufferbloat) — calls degrade whenever something else uploads/downloads. Enable Smart Queue Management (SQM/fq_codel) on your router, or limit background transfers during calls.",
    action: { label: "Run speed test", route: "/speed" },
  },
  upload: {
    advice:
      "Upload bandwidth is below what HD video needs — you'll be the blurry one. Close other uploads, or drop your camera to 720p / turn it off when sharing screen.",
    action: { label: "Run speed test", route: "/speed" },
  },
  download: {
    advice: "Download bandwidth is tight for receiving others' HD video in larger meetings. Close bandwidth-heavy apps during calls.",
    action: { label: "Run speed test", route: "/speed" },
  },
  nat: {
    advice:
      "Your NAT looks symmetric (or UDP is blocked), so calls can't connect peer-to-peer and must relay through a TURN server — adding latency and load. Ask your network admin to allow outbound UDP (3478/19302) and avoid double-NAT.",
  },
  wifi: {
    advice:
      "Weak WiFi signal causes retries, jitter and loss. Move closer to the access point, switch to 5/6 GHz, or use Ethernet for the most stable calls.",
    action: { label: "Scan WiFi", route: "/scan" },
  },
  mtu: {
    advice:
      "A reduced path MTU can fragment media packets and break some video streams. This often indicates a VPN or tunnel in the path — test with it disabled.",
  },
  camera: {
    advice:
      "The camera couldn't be opened at HD, or access was denied. Grant camera permission to this app, close other apps using the camera (only one app can hold it), and pick a 720p+ device.",
  },
  microphone: {
    advice:
      "No clear microphone signal was detected. Grant microphone permission, select the right input device, and check it isn't muted at the OS level.",
  },
  speaker: {
    advice: "No audio output device was found. Connect or select speakers/headphones so you can hear other participants.",
  },
  system: {
    advice:
      "This machine has limited CPU headroom for encoding video. Close heavy apps before calls, and consider disabling background blur/virtual backgrounds, which are CPU-intensive.",
  },
  platforms: {
    advice:
      "One or more conferencing services couldn't be reached — a firewall or proxy is likely blocking them. Ask your network admin to allow the affected platform's domains.",
  },
};

/** The warn and bad findings, bad first, with the platform rows folded in. */
export function reportIssues(
  device: readonly VideoCheckItem[],
  network: readonly VideoCheckItem[],
  platforms: readonly PlatformReach[],
): VideoCheckItem[] {
  const all: VideoCheckItem[] = [
    ...device,
    ...network,
    ...platforms
      .filter((p) => p.status === "warn" || p.status === "bad")
      .map((p) => ({ id: `platform-${p.id}`, label: p.label, status: p.status, value: `${p.reachable}/${p.total} reachable` })),
  ];
  const kept = all.filter((c) => c.status === "warn" || c.status === "bad");
  return [...kept.filter((c) => c.status === "bad"), ...kept.filter((c) => c.status === "warn")];
}

export function adviceKey(id: string): string {
  return id.startsWith("platform-") ? "platforms" : id;
}

/** Each issue with its advice; an advice text already listed, or one for a value never measured, is left out. */
export function issueAdvice(issues: readonly VideoCheckItem[]): Array<{ issue: VideoCheckItem; advice: Advice | null }> {
  const seen = new Set<string>();
  return issues.map((issue) => {
    const advice = issue.unmeasured ? null : (VIDEO_ADVICE[adviceKey(issue.id)] ?? null);
    if (!advice || seen.has(advice.advice)) return { issue, advice: null };
    seen.add(advice.advice);
    return { issue, advice };
  });
}
