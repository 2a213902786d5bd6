import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HealthStore } from "../features/health/store";
import { PathStore } from "../features/mtr/store";
import {
  batterySettings,
  detectOs,
  ICMP_REFUSED_TEXT,
  runBattery as runWith,
  WINDOWS_ADMIN_TEXT,
  type Progress,
} from "../features/remote/battery";
import type { RemoteCheckRequest, RemoteCheckTask } from "../features/remote/types";
import { emptySpeedResult, SpeedTestStore } from "../lib/speed/store";
import { APP_VERSION } from "../lib/version";
import { installFakeBridge } from "../testing/fakeBridge";
import { remoteTools } from "./remoteTools";

// The remote check's battery run with the app's own tools.
const runBattery = (request: RemoteCheckRequest, name: string | null, progress: Progress) => runWith(remoteTools, request, name, progress);

const REPORT = { online: true, dnsOk: true, latencyMs: 200 } as never;
let speedRuns = 0;
let speedAnswer: { downMbps: number | null; upMbps: number | null; error: string | null };

function request(...battery: RemoteCheckTask[]): RemoteCheckRequest {
  return { v: 1, id: "req1", createdAt: 0, battery };
}

beforeEach(() => {
  speedRuns = 0;
  speedAnswer = { downMbps: 50, upMbps: 10, error: null };
  HealthStore.setState({
    report: null,
    error: null,
    run: async () => HealthStore.setState({ phase: "done", report: REPORT, error: null }),
  });
  SpeedTestStore.setState({
    run: async () => {
      speedRuns++;
      const { error, ...rates } = speedAnswer;
      SpeedTestStore.setState({ phase: "done", error, result: { ...emptySpeedResult(), ...rates } });
    },
  });
  batterySettings.traceMs = 10;
});

afterEach(() => {
  delete window.__VEXTORIN__;
  vi.restoreAllMocks();
});

const noProgress = () => {};

describe("runBattery", () => {
  it("a healthy report still carries its notes; a critical finding makes it issues", async () => {
    HealthStore.setState({
      run: async () => HealthStore.setState({ report: { ...(REPORT as object), latencyMs: 20, pmtu: 1400 } as never }),
    });
    let r = await runBattery(request({ kind: "health" }), null, noProgress);
    expect(r.outcomes[0]).toMatchObject({ verdict: "healthy", issues: ["Restricted path MTU"] });
    HealthStore.setState({
      run: async () => HealthStore.setState({ report: { ...(REPORT as object), latencyMs: 20, linkDuplex: "half" } as never }),
    });
    r = await runBattery(request({ kind: "health" }), null, noProgress);
    expect(r.outcomes[0]).toMatchObject({ verdict: "issues", issues: ["Half-duplex link mismatch"] });
  });

  it("health then speed runs one speed test and repeats its record, even an empty failed one", async () => {
    speedAnswer = { downMbps: null, upMbps: null, error: "no server" };
    const r = await runBattery(request({ kind: "health" }, { kind: "speed" }), "  Sam  ", noProgress);
    expect(speedRuns).toBe(1);
    const [h, s] = r.outcomes;
    expect(h).toMatchObject({ kind: "health", verdict: "issues", issues: ["High latency to the internet"] });
    expect(h.kind === "health" && h.speed).toMatchObject({ downMbps: null, upMbps: null });
    expect(s).toEqual({ kind: "speed", speed: h.kind === "health" ? h.speed : null });
    expect(r).toMatchObject({ v: 1, requestId: "req1", worker: { label: "Sam", appVersion: APP_VERSION } });
  });

  it("speed then health runs the speed test twice; health alone never", async () => {
    await runBattery(request({ kind: "speed" }, { kind: "health" }), null, noProgress);
    expect(speedRuns).toBe(2);
    speedRuns = 0;
    const r = await runBattery(request({ kind: "health" }), "   ", noProgress);
    expect(speedRuns).toBe(0);
    expect(r.outcomes[0]).toMatchObject({ kind: "health", speed: null });
    expect(r.worker.label).toBeNull();
  });

  it("a failed health check is an error outcome and the speed task then runs its own test", async () => {
    HealthStore.setState({ run: async () => HealthStore.setState({ report: null, error: "A health check is already running." }) });
    const r = await runBattery(request({ kind: "health" }, { kind: "speed" }), null, noProgress);
    expect(r.outcomes[0]).toEqual({ kind: "error", taskKind: "health", message: "A health check is already running." });
    expect(r.outcomes[1]).toMatchObject({ kind: "speed", speed: { downMbps: 50 } });
    expect(speedRuns).toBe(1);
  });

  it.each([
    ["error and no rates", { downMbps: null, upMbps: null, error: "boom" }, { kind: "error", taskKind: "speed", message: "boom" }],
    ["error with one rate", { downMbps: 3, upMbps: null, error: "upload failed" }, { kind: "speed" }],
  ])("speed task: %s", async (_n, answer, want) => {
    speedAnswer = answer;
    const r = await runBattery(request({ kind: "speed" }), null, noProgress);
    expect(r.outcomes[0]).toMatchObject(want);
  });

  it("outside the desktop shell a path trace fails alone; progress reports each step", async () => {
    const steps: Array<[number, number, string]> = [];
    const r = await runBattery(request({ kind: "mtr", target: "h" }, { kind: "speed" }), null, (d, t, task) =>
      steps.push([d, t, task.kind]),
    );
    expect(r.outcomes[0]).toEqual({ kind: "error", taskKind: "mtr", message: "Path trace needs the desktop app." });
    expect(r.outcomes[1].kind).toBe("speed");
    expect(steps).toEqual([
      [0, 2, "mtr"],
      [1, 2, "speed"],
      [2, 2, "speed"],
    ]);
  });

  it("two traces run one after the other, each with its own hops, unprivileged off Windows", async () => {
    installFakeBridge();
    const starts: Array<boolean | undefined> = [];
    let stops = 0;
    PathStore.setState({
      start: async (unprivileged) => {
        starts.push(unprivileged);
        const t = PathStore.getState().target;
        PathStore.setState({ error: null, targetIp: `ip-${t}`, round: 3, hops: [{ ttl: 1, hosts: [t] }] as never });
      },
      stop: async () => {
        stops++;
      },
    });
    const r = await runBattery(request({ kind: "mtr", target: "a" }, { kind: "mtr", target: "b" }), null, noProgress);
    expect(r.outcomes).toEqual([
      { kind: "mtr", target: "a", targetIp: "ip-a", round: 3, hops: [{ ttl: 1, hosts: ["a"] }] },
      { kind: "mtr", target: "b", targetIp: "ip-b", round: 3, hops: [{ ttl: 1, hosts: ["b"] }] },
    ]);
    expect(starts).toEqual([detectOs() !== "Windows", detectOs() !== "Windows"]);
    expect(stops).toBe(2);
  });

  it.each([
    [{ message: "Operation not permitted", needsPrivilege: true }, ICMP_REFUSED_TEXT],
    [{ message: "", needsPrivilege: false }, "Trace failed"],
    [{ message: "Could not resolve", needsPrivilege: false }, "Could not resolve"],
  ])("a trace that fails at start: %o", async (error, message) => {
    installFakeBridge();
    PathStore.setState({ protocol: "icmp", start: async (u) => PathStore.setState({ error, unprivileged: !!u }) });
    const r = await runBattery(request({ kind: "mtr", target: "a" }), null, noProgress);
    expect(r.outcomes[0]).toEqual({ kind: "error", taskKind: "mtr", message });
  });

  it("falls back to UDP by itself where unprivileged ICMP is refused, then restores the protocol", async () => {
    installFakeBridge();
    const starts: string[] = [];
    PathStore.setState({
      protocol: "icmp",
      start: async (u) => {
        const { protocol, target } = PathStore.getState();
        starts.push(`${protocol}${u ? " unprivileged" : ""}`);
        if (protocol === "icmp") PathStore.setState({ unprivileged: !!u, error: { message: "refused", needsPrivilege: true } });
        else
          PathStore.setState({
            unprivileged: !!u,
            error: null,
            targetIp: "192.0.2.5",
            round: 2,
            hops: [{ ttl: 1, hosts: [target] }] as never,
          });
      },
      stop: async () => {},
    });
    const r = await runBattery(request({ kind: "mtr", target: "a" }), null, noProgress);
    expect(starts).toEqual(["icmp unprivileged", "udp unprivileged"]);
    expect(r.outcomes[0]).toEqual({ kind: "mtr", target: "a", targetIp: "192.0.2.5", round: 2, hops: [{ ttl: 1, hosts: ["a"] }] });
    expect(PathStore.getState().protocol).toBe("icmp");
  });

  it("on Windows a refused trace keeps the administrator advice and does not fall back", async () => {
    installFakeBridge();
    vi.spyOn(navigator, "platform", "get").mockReturnValue("Win32");
    let starts = 0;
    PathStore.setState({
      protocol: "icmp",
      start: async (u) => {
        starts++;
        PathStore.setState({ unprivileged: !!u, error: { message: "Access denied", needsPrivilege: true } });
      },
    });
    const r = await runBattery(request({ kind: "mtr", target: "a" }), null, noProgress);
    expect(starts).toBe(1);
    expect(r.outcomes[0]).toEqual({ kind: "error", taskKind: "mtr", message: WINDOWS_ADMIN_TEXT });
  });
});

describe("detectOs", () => {
  it.each([
    ["MacIntel", "", "macOS"],
    ["", "Mozilla/5.0 (Windows NT 10.0)", "Windows"],
    ["Linux x86_64", "", "Linux"],
    ["FreeBSD amd64", "Mozilla/5.0 (X11; FreeBSD)", "FreeBSD amd64"],
    ["", "", "unknown"],
  ])("%s / %s", (platform, ua, want) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue(ua);
    expect(detectOs()).toBe(want);
  });
});
