import type { WifiNetwork } from "./types";

export type BandKey = "2.4" | "5" | "6";
export type Recommendation = "best" | "good" | "congested" | "avoid";

export interface ParsedAp {
  ssid: string;
  bssid: string | null;
  signal: number;
  band: BandKey;
  channelNumber: number;
  channelWidthMhz: number;
}

export interface ChannelScore {
  channel: number;
  widthMhz: number;
  aps: ParsedAp[];
  cciAps: ParsedAp[];
  aciAps: ParsedAp[];
  interferenceScore: number;
  recommendation: Recommendation;
}

export interface BandPlan {
  band: BandKey;
  parsedAps: ParsedAp[];
  scores: ChannelScore[];
  bestChannel: number | null;
}

const range = (from: number, to: number, step: number) =>
  Array.from({ length: Math.floor((to - from) / step) + 1 }, (_, i) => from + i * step);

export const BAND_ORDER: BandKey[] = ["2.4", "5", "6"];

export const BAND_CHANNELS: Record<BandKey, number[]> = {
  "2.4": range(1, 13, 1),
  "5": [36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 144, 149, 153, 157, 161, 165],
  "6": range(1, 233, 4),
};

export const RECOMMENDED_CHANNELS: Record<BandKey, number[]> = {
  "2.4": [1, 6, 11],
  "5": [36, 40, 44, 48, 149, 153, 157, 161],
  "6": range(5, 229, 16),
};

export const BAND_LABELS: Record<BandKey, string> = { "2.4": "2.4 GHz", "5": "5 GHz", "6": "6 GHz" };

export function bandKey(band: string | null | undefined): BandKey | null {
  if (!band) return null;
  if (band.includes("6")) return "6";
  if (band.includes("5")) return "5";
  if (band.includes("2.4") || band.includes("2,4")) return "2.4";
  return null;
}

const defaultWidth = (band: BandKey) => (band === "2.4" ? 20 : 80);

export function parseChannelText(text: string | null | undefined, band: BandKey): { channel: number; width: number } | null {
  if (!text) return null;
  const lead = /^\d+/.exec(text);
  if (!lead) return null;
  const channel = Number(lead[0]);
  if (!(channel > 0)) return null;
  const w = /(\d+)\s*mhz/i.exec(text);
  return { channel, width: w ? Number(w[1]) : defaultWidth(band) };
}

export function channelCenterMhz(channel: number, band: BandKey): number {
  if (band === "2.4") return channel === 14 ? 2484 : 2407 + 5 * channel;
  if (band === "5") return 5000 + 5 * channel;
  return 5950 + 5 * channel;
}

export function classifyOverlap(channel: number, width: number, apChannel: number, apWidth: number, band: BandKey): "cci" | "aci" | "none" {
  const c = channelCenterMhz(channel, band);
  const a = channelCenterMhz(apChannel, band);
  if (c === a) return "cci";
  return c - width / 2 < a + apWidth / 2 && a - apWidth / 2 < c + width / 2 ? "aci" : "none";
}

const weight = (signal: number) => Math.max(0, (signal + 100) / 70);

export function scoreBand(aps: ParsedAp[], band: BandKey): BandPlan {
  const width = defaultWidth(band);
  const recommended = new Set(RECOMMENDED_CHANNELS[band]);
  const raw = BAND_CHANNELS[band].map((channel) => {
    const cciAps: ParsedAp[] = [];
    const aciAps: ParsedAp[] = [];
    for (const ap of aps) {
      const kind = classifyOverlap(channel, width, ap.channelNumber, ap.channelWidthMhz, band);
      if (kind === "cci") cciAps.push(ap);
      else if (kind === "aci") aciAps.push(ap);
    }
    const interferenceScore = 4 * cciAps.reduce((s, ap) => s + weight(ap.signal), 0) + aciAps.reduce((s, ap) => s + weight(ap.signal), 0);
    return {
      channel,
      widthMhz: width,
      aps: aps.filter((ap) => ap.channelNumber === channel),
      cciAps,
      aciAps,
      interferenceScore,
    };
  });
  const recScores = raw.filter((r) => recommended.has(r.channel)).map((r) => r.interferenceScore);
  const lo = recScores.length ? Math.min(...recScores) : 0;
  const span = recScores.length ? Math.max(...recScores) - lo : 0;
  const scores: ChannelScore[] = raw.map((r) => {
    let recommendation: Recommendation;
    if (!recommended.has(r.channel)) recommendation = r.cciAps.length >= 1 ? "avoid" : "congested";
    else if (r.cciAps.length >= 2) recommendation = "avoid";
    else if (r.cciAps.length === 1) recommendation = "congested";
    else {
      const s = span === 0 ? 0 : (r.interferenceScore - lo) / span;
      recommendation = s <= 0.33 ? "best" : s <= 0.66 ? "good" : "congested";
    }
    return { ...r, recommendation };
  });
  let best: ChannelScore | null = null;
  for (const s of scores) {
    if (recommended.has(s.channel) && (best === null || s.interferenceScore < best.interferenceScore)) best = s;
  }
  // With no access point seen there is nothing to weigh: no channel is recommended over another.
  return { band, parsedAps: aps, scores, bestChannel: best && aps.length > 0 ? best.channel : null };
}

/** One plan for 2.4 GHz always, and one for each other band with a usable access point. */
export function planChannels(rows: WifiNetwork[]): BandPlan[] {
  const byBand: Record<BandKey, ParsedAp[]> = { "2.4": [], "5": [], "6": [] };
  for (const row of rows) {
    const band = bandKey(row.band);
    if (!band) continue;
    const parsed = parseChannelText(row.channel, band);
    if (!parsed) continue;
    byBand[band].push({
      ssid: row.ssid,
      bssid: row.bssid,
      signal: typeof row.signal === "number" ? row.signal : -100,
      band,
      channelNumber: parsed.channel,
      channelWidthMhz: parsed.width,
    });
  }
  return BAND_ORDER.filter((b) => b === "2.4" || byBand[b].length > 0).map((b) => scoreBand(byBand[b], b));
}

/** Candidates with access points on them or overlapping them. */
export function touchedChannels(plan: BandPlan): ChannelScore[] {
  return plan.scores.filter((s) => s.aps.length > 0 || s.cciAps.length > 0 || s.aciAps.length > 0);
}

export function strongestSignal(score: ChannelScore): number | null {
  return score.aps.length ? Math.max(...score.aps.map((ap) => ap.signal)) : null;
}
