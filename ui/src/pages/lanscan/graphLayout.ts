import { strongestSignal, touchedChannels, type BandPlan, type ChannelScore } from "./channelPlan";

export const PLOT_HEIGHT = 120;
export const GRAPH_HEIGHT = 138;

export interface GraphBar {
  score: ChannelScore;
  used: boolean;
  x: number;
  height: number;
}

export interface GraphLayout {
  bars: GraphBar[];
  barWidth: number;
  width: number;
}

/** Which channels the graph shows, and where each bar sits. */
export function graphLayout(plan: BandPlan): GraphLayout {
  const anyUsed = plan.scores.some((s) => s.aps.length > 0);
  let shown = anyUsed ? touchedChannels(plan) : plan.scores.filter((s) => s.recommendation !== "avoid");
  if (shown.length === 0) shown = plan.scores.slice(0, 14);
  const p = Math.max(16, Math.min(48, Math.floor(580 / shown.length)));
  const g = Math.max(2, Math.floor(p * 0.25));
  const bars = shown.map((score, k) => {
    const strongest = strongestSignal(score);
    const used = strongest !== null;
    const height = used ? Math.min(118, Math.max(8, Math.round(((Math.max(strongest, -100) + 100) * 112) / 70))) : 6;
    return { score, used, x: 20 + k * (p + g), height };
  });
  return { bars, barWidth: p, width: shown.length * (p + g) - g + 40 };
}
