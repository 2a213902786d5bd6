import { formatNumber } from "../format";
export type Tone = "good" | "warn" | "bad";

export interface SpeedRating {
  label: string;
  text: string;
  tone: Tone;
}

/** No decimals from 100 up, else one. */
export function formatRate(v: number): string {
  return formatNumber(v, v >= 100 ? 0 : 1);
}

const RANK: Record<Tone, number> = { bad: 0, warn: 1, good: 2 };

function downloadRating(down: number): SpeedRating {
  if (down >= 500) return { label: "Very fast", text: "Handles multi-gig workloads and many devices.", tone: "good" };
  if (down >= 100) return { label: "Fast", text: "Great for 4K streaming and multiple users.", tone: "good" };
  if (down >= 25) return { label: "Good", text: "Comfortable for HD streaming and video calls.", tone: "good" };
  if (down >= 5) return { label: "Basic", text: "Fine for browsing and SD video.", tone: "warn" };
  return { label: "Slow", text: "May struggle with streaming and calls.", tone: "bad" };
}

export function rateSpeed(down: number | null, up: number | null): SpeedRating | null {
  if (down === null || !Number.isFinite(down)) return null;
  const rating = downloadRating(down);
  if (up === null || !Number.isFinite(up)) return rating;
  const upTone: Tone = up >= 10 ? "good" : up >= 2 ? "warn" : "bad";
  if (RANK[upTone] >= RANK[rating.tone]) return rating;
  return {
    label: `${rating.label} down · weak up`,
    text:
      `Download is ${rating.label.toLowerCase()} (${formatRate(down)} Mbps) but upload is only ${formatRate(up)} Mbps, ` +
      "which can bottleneck video calls, backups, and large uploads.",
    tone: upTone,
  };
}
