import { errorText, isDesktopShell } from "../../lib/bridge";
import { APP_VERSION } from "../../lib/version";
import { deriveFindings, HealthStore, isHealthy } from "../health/store";
import { icmpRefused, PathStore } from "../mtr/store";
import { SpeedTestStore } from "../speed/store";
import type { Loose, RemoteCheckOutcome, RemoteCheckRequest, RemoteCheckResult, RemoteCheckTask } from "./types";

export const batterySettings = { traceMs: 6_000 };

export const WINDOWS_ADMIN_TEXT =
  "Path trace requires Vextorin to run as administrator on Windows. Right-click the app and select 'Run as administrator', then try again.";

export const ICMP_REFUSED_TEXT =
  "Path trace could not send probes: this system refuses unprivileged ICMP (the Linux setting net.ipv4.ping_group_range leaves this user out), and the trace with UDP probes failed too.";

export type Progress = (done: number, total: number, task: RemoteCheckTask) => void;

export function detectOs(): string {
  const platform = typeof navigator.platform === "string" ? navigator.platform : "";
  const ua = typeof navigator.userAgent === "string" ? navigator.userAgent : "";
  if (!platform && !ua) return "unknown";
  const p = platform.toLowerCase();
  const u = ua.toLowerCase();
  if (p.includes("mac") || u.includes("mac os x")) return "macOS";
  if (p.includes("win") || u.includes("windows")) return "Windows";
  if (p.includes("linux") || u.includes("linux")) return "Linux";
  return platform || "unknown";
}

function hasRate(r: Loose | null | undefined): boolean {
  return !!r && (typeof r.downMbps === "number" || typeof r.upMbps === "number");
}

async function runSpeedTest(): Promise<void> {
  await SpeedTestStore.getState().run();
}

async function healthTask(withSpeed: boolean): Promise<RemoteCheckOutcome> {
  await HealthStore.getState().run();
  const { report, error } = HealthStore.getState();
  if (!report) return { kind: "error", taskKind: "health", message: error || "Health check failed" };
  let speed: Loose | null = null;
  if (withSpeed) {
    try {
      await runSpeedTest();
      speed = { ...SpeedTestStore.getState().result };
    } catch {
      speed = null;
    }
  }
  const issues = deriveFindings(report, speed as never).map((f) => f.label);
  return { kind: "health", report: report as never, speed, verdict: isHealthy(report) ? "healthy" : "issues", issues };
}

async function speedTask(): Promise<RemoteCheckOutcome> {
  await runSpeedTest();
  const { result, error } = SpeedTestStore.getState();
  if (error && !hasRate(result as unknown as Loose)) return { kind: "error", taskKind: "speed", message: error };
  return { kind: "speed", speed: { ...result } };
}

async function traceTask(target: string): Promise<RemoteCheckOutcome> {
  if (!isDesktopShell()) return { kind: "error", taskKind: "mtr", message: "Path trace needs the desktop app." };
  const path = PathStore.getState();
  const windows = detectOs() === "Windows";
  const chosen = path.protocol;
  path.setTarget(target);
  try {
    await PathStore.getState().start(!windows);
    let fellBack = false;
    if (!windows && icmpRefused(PathStore.getState())) {
      // Unprivileged ICMP is refused here; UDP probes need no privilege.
      fellBack = true;
      PathStore.getState().setProtocol("udp");
      await PathStore.getState().start(true);
    }
    const failed = PathStore.getState().error;
    if (failed) {
      const message = !failed.needsPrivilege
        ? failed.message || "Trace failed"
        : windows
          ? WINDOWS_ADMIN_TEXT
          : fellBack
            ? ICMP_REFUSED_TEXT
            : failed.message || "Trace failed";
      return { kind: "error", taskKind: "mtr", message };
    }
    await new Promise((r) => setTimeout(r, batterySettings.traceMs));
    const s = PathStore.getState();
    const out: RemoteCheckOutcome = { kind: "mtr", target: s.target, targetIp: s.targetIp, round: s.round, hops: s.hops };
    await PathStore.getState().stop();
    return out;
  } finally {
    PathStore.getState().setProtocol(chosen);
  }
}

async function runTask(task: RemoteCheckTask, hasSpeed: boolean): Promise<RemoteCheckOutcome> {
  try {
    if (task.kind === "health") return await healthTask(hasSpeed);
    if (task.kind === "speed") return await speedTask();
    return await traceTask(task.target);
  } catch (e) {
    return { kind: "error", taskKind: task.kind, message: errorText(e) };
  }
}

export async function runBattery(request: RemoteCheckRequest, name: string | null, progress: Progress): Promise<RemoteCheckResult> {
  const tasks = request.battery;
  const hasHealth = tasks.some((t) => t.kind === "health");
  const hasSpeed = tasks.some((t) => t.kind === "speed");
  const outcomes: RemoteCheckOutcome[] = [];
  let done = 0;
  for (const task of tasks) {
    progress(done, tasks.length, task);
    if (task.kind === "speed" && hasHealth) {
      const health = outcomes.find((o) => o.kind === "health");
      if (health?.kind === "health" && health.speed) {
        outcomes.push({ kind: "speed", speed: health.speed });
        done++;
        continue;
      }
    }
    outcomes.push(await runTask(task, hasSpeed));
    done++;
  }
  if (tasks.length) progress(tasks.length, tasks.length, tasks[tasks.length - 1]);
  const label = name?.trim() ? name.trim() : null;
  return {
    v: 1,
    requestId: request.id,
    worker: { label, os: detectOs(), appVersion: APP_VERSION },
    completedAt: Date.now(),
    outcomes,
  };
}
