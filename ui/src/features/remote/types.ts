export type TaskKind = "health" | "speed" | "mtr";

export type RemoteCheckTask = { kind: "health" } | { kind: "speed" } | { kind: "mtr"; target: string };

export interface RemoteCheckRequest {
  v: 1;
  id: string;
  createdAt: number;
  note?: string;
  from?: string;
  battery: RemoteCheckTask[];
}

export interface WorkerInfo {
  label: string | null;
  os: string;
  appVersion: string;
}

/** Report, speed records and hops pass through as received: readers must not trust their members. */
export type Loose = Record<string, unknown>;

export type RemoteCheckOutcome =
  | { kind: "health"; report: Loose; speed: Loose | null; verdict: "healthy" | "issues"; issues: string[] }
  | { kind: "speed"; speed: Loose }
  | { kind: "mtr"; target: string; targetIp: string | null; round: number; hops: unknown[] }
  | { kind: "error"; taskKind: TaskKind; message: string };

export interface RemoteCheckResult {
  v: 1;
  requestId: string;
  worker: WorkerInfo;
  completedAt: number;
  outcomes: RemoteCheckOutcome[];
}

/**
 * What the remote check uses of other tools, given by whoever composes it with them: the health
 * check (with its own speed test when the battery also asks for one), the path trace, and the
 * health report's Markdown for the copy button.
 */
export interface RemoteTools {
  health(withSpeed: boolean): Promise<RemoteCheckOutcome>;
  trace(target: string): Promise<RemoteCheckOutcome>;
  healthMarkdown: HealthMarkdown;
}

/** A received health report (and its speed record) as the health tool writes it in Markdown. */
export type HealthMarkdown = (report: Loose, speed: Loose | null) => string;

export type Validated<T> = { ok: T } | { error: string };
