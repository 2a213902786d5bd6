export type CheckStatus = "good" | "warn" | "bad" | "skip";

export interface VideoCheckItem {
  id: string;
  label: string;
  status: CheckStatus;
  value: string;
  detail?: string;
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
