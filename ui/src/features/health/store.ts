import { create } from "zustand";
import { isDesktopShell, rawErrorText } from "../../lib/bridge";
import { healthCheck } from "./commands";
import { loadBaseline, storeBaseline, type Baseline } from "./baseline";
import { PREVIEW_REPORT, type HealthReport } from "./report";

export { deriveFindings, isHealthy, findingTitle, type HealthFinding, type HealthReport } from "./report";
export { compareToBaseline } from "./baseline";
export { buildHealthMarkdown, buildHealthMarkdown as healthReportMarkdown } from "./markdown";

export const MIN_RUN_MS = 2200;
export const PREVIEW_DELAY_MS = 1500;

export type HealthPhase = "idle" | "scanning" | "done";

interface HealthState {
  phase: HealthPhase;
  report: HealthReport | null;
  error: string | null;
  baseline: Baseline | null;
  autoInterval: number | null;
  nextRunAt: number | null;
  run: () => Promise<void>;
  saveBaseline: () => void;
  clearBaseline: () => void;
  setAutoInterval: (seconds: number | null) => void;
  stopAuto: () => void;
  /** Shows a result that arrived from elsewhere (beam). */
  showReceived: (report: HealthReport | null) => void;
}

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

// Only the newest run may write its answer; an older one still in flight is dropped.
let runTicket = 0;
let timer: ReturnType<typeof setInterval> | null = null;

function clearTimer() {
  if (timer !== null) clearInterval(timer);
  timer = null;
}

export const HealthStore = create<HealthState>((set, get) => {
  const nextAt = () => {
    const iv = get().autoInterval;
    return iv ? Date.now() + iv * 1000 : null;
  };
  return {
    phase: "idle",
    report: null,
    error: null,
    baseline: loadBaseline(),
    autoInterval: null,
    nextRunAt: null,
    run: async () => {
      const ticket = ++runTicket;
      set({ phase: "scanning", error: null, report: null });
      const started = Date.now();
      let report: HealthReport | null = null;
      let error: string | null = null;
      try {
        if (isDesktopShell()) report = await healthCheck();
        else {
          await sleep(PREVIEW_DELAY_MS);
          report = { ...PREVIEW_REPORT };
        }
      } catch (e) {
        error = rawErrorText(e);
      }
      const left = MIN_RUN_MS - (Date.now() - started);
      if (left > 0) await sleep(left);
      if (ticket !== runTicket) return;
      set({ phase: "done", report: error === null ? report : null, error, nextRunAt: nextAt() });
    },
    saveBaseline: () => {
      const report = get().report;
      if (!report) return;
      const baseline = { report, capturedAt: Date.now() };
      storeBaseline(baseline);
      set({ baseline });
    },
    clearBaseline: () => {
      storeBaseline(null);
      set({ baseline: null });
    },
    setAutoInterval: (seconds) => {
      clearTimer();
      if (!seconds) {
        set({ autoInterval: null, nextRunAt: null });
        return;
      }
      set({ autoInterval: seconds, nextRunAt: Date.now() + seconds * 1000 });
      timer = setInterval(() => {
        if (get().phase !== "scanning") void get().run();
      }, seconds * 1000);
    },
    stopAuto: () => {
      clearTimer();
      set({ autoInterval: null, nextRunAt: null });
    },
    showReceived: (report) => set({ phase: "done", report, error: null }),
  };
});
