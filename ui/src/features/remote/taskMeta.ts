import { Activity, Gauge, Route, type LucideIcon } from "lucide-react";
import type { TaskKind } from "./types";

export const TASK_ICONS: Record<TaskKind, LucideIcon> = { health: Activity, speed: Gauge, mtr: Route };

export const TASK_KINDS: readonly TaskKind[] = ["health", "speed", "mtr"];

export function isTaskKind(v: unknown): v is TaskKind {
  return v === "health" || v === "speed" || v === "mtr";
}
