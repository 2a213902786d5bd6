import { failureInEnglish } from "../../i18n/failure";
import { isDesktopShell, rawErrorText } from "../../lib/bridge";
import { APP_VERSION } from "../../lib/version";
import { SpeedTestStore } from "../../lib/speed/store";
import type { Loose, RemoteCheckOutcome, RemoteCheckRequest, RemoteCheckResult, RemoteCheckTask, RemoteTools } from "./types";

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

export async function runSpeedTest(): Promise<void> {
  await SpeedTestStore.getState().run();
}

async function speedTask(): Promise<RemoteCheckOutcome> {
  await runSpeedTest();
  const { result, error } = SpeedTestStore.getState();
  if (error && !hasRate(result as unknown as Loose)) return { kind: "error", taskKind: "speed", message: failureInEnglish(error) };
  return { kind: "speed", speed: { ...result } };
}

async function runTask(tools: RemoteTools, task: RemoteCheckTask, hasSpeed: boolean): Promise<RemoteCheckOutcome> {
  try {
    if (task.kind === "health") return await tools.health(hasSpeed);
    if (task.kind === "speed") return await speedTask();
    if (!isDesktopShell()) return { kind: "error", taskKind: "mtr", message: "Path trace needs the desktop app." };
    return await tools.trace(task.target);
  } catch (e) {
    return { kind: "error", taskKind: task.kind, message: rawErrorText(e) };
  }
}

export async function runBattery(
  tools: RemoteTools,
  request: RemoteCheckRequest,
  name: string | null,
  progress: Progress,
): Promise<RemoteCheckResult> {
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
    outcomes.push(await runTask(tools, task, hasSpeed));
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
