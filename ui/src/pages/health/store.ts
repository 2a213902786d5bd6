// Minimal stand-in: the Health page's own store replaces this module.
import { create } from "zustand";

export interface HealthReport {
  gateway?: string | null;
  [key: string]: unknown;
}

interface HealthState {
  report: HealthReport | null;
}

export const HealthStore = create<HealthState>(() => ({ report: null }));

export function deriveFindings(): never[] {
  return [];
}

export function isHealthy(report: HealthReport | null): boolean {
  return report !== null;
}

export const healthFindingLabels: Record<string, string> = {};

export function healthReportMarkdown(): string {
  return "";
}
