import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { BASELINE_KEY } from "./baseline";
import { PREVIEW_REPORT } from "./report";
import { HealthStore, MIN_RUN_MS } from "./store";

const initial = HealthStore.getState();

beforeEach(() => {
  vi.useFakeTimers();
  HealthStore.setState({ ...initial, phase: "idle", report: null, error: null, baseline: null });
});

afterEach(() => {
  HealthStore.getState().stopAuto();
  vi.useRealTimers();
  delete window.__VEXTORIN__;
  localStorage.clear();
});

describe("HealthStore.run", () => {
  it("shows the scanning state for at least the minimum time", async () => {
    installFakeBridge((cmd) => (cmd === "health_check" ? { ...PREVIEW_REPORT, latencyMs: 7 } : null));
    const done = HealthStore.getState().run();
    expect(HealthStore.getState().phase).toBe("scanning");
    await vi.advanceTimersByTimeAsync(MIN_RUN_MS - 1);
    expect(HealthStore.getState().phase).toBe("scanning");
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(HealthStore.getState()).toMatchObject({ phase: "done", error: null, report: { latencyMs: 7 } });
  });

  it("keeps the error of a failed check and no report", async () => {
    const bridge = installFakeBridge(() => {
      throw new Error("A health check is already running.");
    });
    HealthStore.setState({ report: PREVIEW_REPORT });
    const done = HealthStore.getState().run();
    await vi.advanceTimersByTimeAsync(MIN_RUN_MS);
    await done;
    expect(bridge.calls.map((c) => c.cmd)).toEqual(["health_check"]);
    expect(HealthStore.getState()).toMatchObject({
      phase: "done",
      report: null,
      error: "A health check is already running.",
    });
  });

  it("uses the preview report outside the desktop app", async () => {
    const done = HealthStore.getState().run();
    await vi.advanceTimersByTimeAsync(MIN_RUN_MS);
    await done;
    expect(HealthStore.getState().report).toEqual(PREVIEW_REPORT);
  });

  it("lets only the newest of two overlapping runs write", async () => {
    let n = 0;
    installFakeBridge(() => ({ ...PREVIEW_REPORT, latencyMs: ++n }));
    const first = HealthStore.getState().run();
    await vi.advanceTimersByTimeAsync(100);
    const second = HealthStore.getState().run();
    await vi.advanceTimersByTimeAsync(MIN_RUN_MS * 2);
    await Promise.all([first, second]);
    expect(HealthStore.getState().report?.latencyMs).toBe(2);
  });
});

describe("auto-recheck", () => {
  it("runs every interval and stops on Off", async () => {
    const bridge = installFakeBridge(() => PREVIEW_REPORT);
    vi.setSystemTime(1_000_000);
    HealthStore.getState().setAutoInterval(300);
    expect(HealthStore.getState()).toMatchObject({ autoInterval: 300, nextRunAt: 1_000_000 + 300_000 });
    await vi.advanceTimersByTimeAsync(300_000 + MIN_RUN_MS);
    expect(bridge.calls).toHaveLength(1);
    // the next run is due one interval after the answer
    expect(HealthStore.getState().nextRunAt).toBe(1_000_000 + 300_000 + MIN_RUN_MS + 300_000);

    HealthStore.getState().setAutoInterval(null);
    expect(HealthStore.getState()).toMatchObject({ autoInterval: null, nextRunAt: null });
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(bridge.calls).toHaveLength(1);
  });
});

describe("baseline", () => {
  it("saves the current report and clears it again", () => {
    vi.setSystemTime(5000);
    HealthStore.setState({ report: PREVIEW_REPORT });
    HealthStore.getState().saveBaseline();
    expect(JSON.parse(localStorage.getItem(BASELINE_KEY)!)).toEqual({ report: PREVIEW_REPORT, capturedAt: 5000 });
    HealthStore.getState().clearBaseline();
    expect(localStorage.getItem(BASELINE_KEY)).toBeNull();
    expect(HealthStore.getState().baseline).toBeNull();
  });
});
