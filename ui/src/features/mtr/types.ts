import type { TraceHop } from "./commands";

export type Protocol = "icmp" | "udp" | "tcp";
export const PROTOCOLS: readonly Protocol[] = ["icmp", "udp", "tcp"];

/** One row of an "mtr://update" snapshot, kept exactly as received. */
export interface HopRow extends TraceHop {
  bestMs: number | null;
  worstMs: number | null;
  stddevMs: number | null;
  jitterMs: number | null;
  spark?: Array<number | null>;
}

export interface MtrSnapshot {
  target: string;
  targetIp: string;
  round: number;
  hops: HopRow[];
  /** The session's run number, where the sender names it. */
  run?: number;
}

export interface ChartPoint {
  round: number;
  dest: number | null;
  loss: number;
}

export interface PathError {
  message: string;
  needsPrivilege: boolean;
}

export interface SavedTrace {
  id: string;
  name: string;
  target: string;
  targetIp: string | null;
  protocol: Protocol;
  maxTtl: number;
  timestamp: number;
  round: number;
  hops: HopRow[];
}
