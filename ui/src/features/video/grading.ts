import { english, message, type Message } from "../../i18n/message";
import { valueOf } from "./texts";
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

const verdictStatus = (score: number): CheckStatus => (score >= 80 ? "good" : score >= 55 ? "warn" : "bad");

/** The verdict; `text` is English (the report's), the screen says `video.verdict.<status>`. */
export function verdict(score: number): { status: CheckStatus; text: string } {
  const status = verdictStatus(score);
  return { status, text: english(message(`video.verdict.${status}`)) };
}

/** `advice` and the action's `label` in English; `text` and `labelText` for the screen's language. */
export interface Advice {
  advice: string;
  text: Message;
  action?: { label: string; labelText: Message; route: string };
}

const ACTIONS: Record<string, { action: string; route: string }> = {
  latency: { action: "tracePath", route: "/path" },
  jitter: { action: "pathAnalysis", route: "/path" },
  loss: { action: "tracePath", route: "/path" },
  bufferbloat: { action: "speedTest", route: "/speed" },
  upload: { action: "speedTest", route: "/speed" },
  download: { action: "speedTest", route: "/speed" },
  wifi: { action: "scanWifi", route: "/scan" },
};

const ADVISED = [
  "latency",
  "jitter",
  "loss",
  "bufferbloat",
  "upload",
  "download",
  "nat",
  "wifi",
  "mtu",
  "camera",
  "microphone",
  "speaker",
  "system",
  "platforms",
];

function advice(id: string): Advice {
  const text = message(`video.advice.${id}`);
  const a = ACTIONS[id];
  if (!a) return { advice: english(text), text };
  const labelText = message(`video.actions.${a.action}`);
  return { advice: english(text), text, action: { label: english(labelText), labelText, route: a.route } };
}

export const VIDEO_ADVICE: Record<string, Advice> = Object.fromEntries(ADVISED.map((id) => [id, advice(id)]));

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
      .map((p) => ({
        id: `platform-${p.id}`,
        label: p.label,
        status: p.status,
        ...valueOf("reachableOf", { reachable: p.reachable, total: p.total }),
      })),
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
