import type { Message } from "../../i18n/message";

export type CheckStatus = "good" | "warn" | "bad" | "skip";

export interface VideoCheckItem {
  id: string;
  label: string;
  status: CheckStatus;
  value: string;
  detail?: string;
  /** `value` and `detail` as messages, for the screen's language; `value` and `detail` stay English for the report. */
  valueText?: Message;
  detailText?: Message;
  /** Nothing was measured (no answer at all): no advice is given for it. */
  unmeasured?: boolean;
}

export interface PlatformReach {
  id: string;
  label: string;
  status: CheckStatus;
  reachable: number;
  total: number;
  endpoints: VideoCheckItem[];
}

export interface VideoCheckReport {
  device: VideoCheckItem[];
  network: VideoCheckItem[];
  platforms: PlatformReach[];
  nat: string;
  score: number;
  generatedAt: number;
}
