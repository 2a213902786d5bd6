import type { Recommendation } from "./channelPlan";

export const REC_FILL: Record<Recommendation, string> = {
  best: "fill-success",
  good: "fill-primary",
  congested: "fill-warning",
  avoid: "fill-destructive",
};

export const REC_TEXT: Record<Recommendation, string> = {
  best: "text-success",
  good: "text-primary",
  congested: "text-warning",
  avoid: "text-destructive",
};

export const REC_BG: Record<Recommendation, string> = {
  best: "bg-success",
  good: "bg-primary",
  congested: "bg-warning",
  avoid: "bg-destructive",
};

export const REC_LABEL_KEY: Record<Recommendation, string> = {
  best: "lanscan.channelTable.recBest",
  good: "lanscan.channelTable.recGood",
  congested: "lanscan.channelTable.recCongested",
  avoid: "lanscan.channelTable.recAvoid",
};

export const RECOMMENDATIONS: Recommendation[] = ["best", "good", "congested", "avoid"];
