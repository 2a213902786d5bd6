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

export type Validated<T> = { ok: T } | { error: string };
