import { readStored, writeStored } from "../../lib/storage";
import type { SavedTrace } from "./types";
import { formatDate } from "../../lib/format";

export const HISTORY_KEY = "vextorin_mtr_history";

export function readHistory(): SavedTrace[] {
  const text = readStored(HISTORY_KEY);
  if (text === null) return [];
  try {
    const list: unknown = JSON.parse(text);
    return Array.isArray(list) ? (list as SavedTrace[]) : [];
  } catch {
    return [];
  }
}

/** Null when written; else why not. */
export function writeHistory(list: SavedTrace[]): unknown {
  return writeStored(HISTORY_KEY, JSON.stringify(list));
}

export function newTraceId(): string {
  return `trace-${Math.random().toString(36).slice(2, 9)}`;
}

export function shortDate(at: Date = new Date()): string {
  return formatDate(at, { year: "numeric", month: "numeric", day: "numeric" });
}
