import type { SpeedResult } from "../speed/store";

export type Tone = "good" | "warn" | "bad";

export interface SpeedRating {
  label: string;
  text: string;
  tone: Tone;
}

export function formatRate(v: number | null | undefined): string {
  if (v == null || !Number.isFinite(v)) return "—";
  return v >= 100 ? v.toFixed(0) : v.toFixed(1);
}

const RANK: Record<Tone, number> = { bad: 0, warn: 1, good: 2 };

/** Words for a measured rate (fixed English, as on the speed page). */
export function rateSpeed(down: number | null | undefined, up: number | null | undefined): SpeedRating | null {
  if (down == null || !Number.isFinite(down)) return null;
  let r: SpeedRating;
  if (down >= 500) r = { label: "Very fast", text: "Handles multi-gig workloads and many devices.", tone: "good" };
  else if (down >= 100) r = { label: "Fast", text: "Great for 4K streaming and multiple users.", tone: "good" };
  else if (down >= 25) r = { label: "Good", text: "Comfortable for HD streaming and video calls.", tone: "good" };
  else if (down >= 5) r = { label: "Basic", text: "Fine for browsing and SD video.", tone: "warn" };
  else r = { label: "Slow", text: "May struggle with streaming and calls.", tone: "bad" };
  if (up == null || !Number.isFinite(up)) return r;
  const upTone: Tone = up >= 10 ? "good" : up >= 2 ? "warn" : "bad";
  if (RANK[upTone] >= RANK[r.tone]) return r;
  return {
    label: `${r.label} down · weak up`,
    text: `Download is ${r.label.toLowerCase()} (${formatRate(down)} Mbps) but upload is only ${formatRate(up)} Mbps, which can bottleneck video calls, backups, and large uploads.`,
    tone: upTone,
  };
}

export function hasRate(r: SpeedResult | null | undefined): boolean {
  return !!r && (r.downMbps != null || r.upMbps != null);
}
