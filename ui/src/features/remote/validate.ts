import type {
  Loose,
  RemoteCheckOutcome,
  RemoteCheckRequest,
  RemoteCheckResult,
  RemoteCheckTask,
  TaskKind,
  Validated,
  WorkerInfo,
} from "./types";

export const MAX_TASKS = 12;
const MAX_ISSUES = 20;
const MAX_HOPS = 64;

class Rejected extends Error {}

function isObject(v: unknown): v is Loose {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function text(v: unknown, name: string, max: number, mayBeEmpty = false): string {
  if (typeof v !== "string") throw new Rejected(`"${name}" must be a string`);
  if (v.length > max) throw new Rejected(`"${name}" exceeds ${max} characters`);
  if (!mayBeEmpty && v.trim() === "") throw new Rejected(`"${name}" must not be empty`);
  return v;
}

function optionalText(v: unknown, name: string, max: number): string | null {
  return v === undefined || v === null ? null : text(v, name, max, true);
}

function num(v: unknown, name: string): number | null {
  if (v === undefined || v === null) return null;
  if (typeof v !== "number" || !Number.isFinite(v)) throw new Rejected(`"${name}" must be a finite number or null`);
  return v;
}

function bool(v: unknown, name: string): void {
  if (typeof v !== "boolean") throw new Rejected(`"${name}" must be a boolean`);
}

function run<T>(fn: () => T): Validated<T> {
  try {
    return { ok: fn() };
  } catch (e) {
    if (e instanceof Rejected) return { error: e.message };
    throw e;
  }
}

function task(v: unknown, i: number): RemoteCheckTask {
  if (!isObject(v)) throw new Rejected(`battery[${i}] is not an object`);
  if (v.kind === "health" || v.kind === "speed") return { kind: v.kind };
  if (v.kind === "mtr") return { kind: "mtr", target: text(v.target, `battery[${i}].target`, 255) };
  throw new Rejected(`battery[${i}]: unknown task kind`);
}

export function validateCheckRequest(value: unknown): Validated<RemoteCheckRequest> {
  return run(() => {
    if (!isObject(value)) throw new Rejected("request must be an object");
    if (value.v !== 1) throw new Rejected("unsupported request version");
    const id = text(value.id, "id", 64);
    const createdAt = num(value.createdAt, "createdAt") ?? 0;
    const battery = value.battery;
    if (!Array.isArray(battery)) throw new Rejected("battery must be an array");
    if (battery.length === 0) throw new Rejected("battery is empty");
    if (battery.length > MAX_TASKS) throw new Rejected(`too many tasks (max ${MAX_TASKS})`);
    const tasks = battery.map(task);
    const note = optionalText(value.note, "note", 500);
    const from = optionalText(value.from, "from", 120);
    const out: RemoteCheckRequest = { v: 1, id, createdAt, battery: tasks };
    if (note !== null) out.note = note;
    if (from !== null) out.from = from;
    return out;
  });
}

function speedRecord(v: unknown): Loose {
  if (!isObject(v)) throw new Rejected("speed result missing");
  num(v.downMbps, "speed.downMbps");
  num(v.upMbps, "speed.upMbps");
  return v;
}

function taskKind(v: unknown): TaskKind {
  return v === "speed" || v === "mtr" ? v : "health";
}

function outcome(v: unknown, i: number): RemoteCheckOutcome {
  if (!isObject(v)) throw new Rejected(`outcomes[${i}] is not an object`);
  switch (v.kind) {
    case "health": {
      const verdict = v.verdict === "healthy" ? "healthy" : "issues";
      const issues = Array.isArray(v.issues)
        ? v.issues.slice(0, MAX_ISSUES).map((s, j) => text(s, `outcomes[${i}].issues[${j}]`, 300, true))
        : [];
      const report = v.report;
      if (!isObject(report)) throw new Rejected("health report missing");
      bool(report.online, "report.online");
      bool(report.dnsOk, "report.dnsOk");
      num(report.latencyMs, "report.latencyMs");
      const speed = v.speed === undefined || v.speed === null ? null : speedRecord(v.speed);
      return { kind: "health", report, speed, verdict, issues };
    }
    case "speed":
      return { kind: "speed", speed: speedRecord(v.speed) };
    case "mtr": {
      if (!Array.isArray(v.hops)) throw new Rejected(`outcomes[${i}].hops must be an array`);
      if (v.hops.length > MAX_HOPS) throw new Rejected(`outcomes[${i}]: too many hops`);
      const target = text(v.target, `outcomes[${i}].target`, 255);
      const targetIp = optionalText(v.targetIp, `outcomes[${i}].targetIp`, 64);
      const round = num(v.round, `outcomes[${i}].round`) ?? 0;
      return { kind: "mtr", target, targetIp, round, hops: v.hops };
    }
    case "error":
      return {
        kind: "error",
        taskKind: taskKind(v.taskKind),
        message: text(v.message, `outcomes[${i}].message`, 500, true),
      };
    default:
      throw new Rejected(`outcomes[${i}]: unknown outcome kind`);
  }
}

function worker(v: unknown): WorkerInfo {
  if (!isObject(v)) throw new Rejected("worker info missing");
  return {
    label: optionalText(v.label, "worker.label", 120),
    os: text(v.os, "worker.os", 120, true),
    appVersion: text(v.appVersion, "worker.appVersion", 60, true),
  };
}

export function validateCheckResult(value: unknown): Validated<RemoteCheckResult> {
  return run(() => {
    if (!isObject(value)) throw new Rejected("result must be an object");
    if (value.v !== 1) throw new Rejected("unsupported result version");
    const requestId = text(value.requestId, "requestId", 64);
    if (!Array.isArray(value.outcomes)) throw new Rejected("outcomes must be an array");
    if (value.outcomes.length > MAX_TASKS) throw new Rejected(`too many outcomes (max ${MAX_TASKS})`);
    const outcomes = value.outcomes.map(outcome);
    const w = worker(value.worker);
    const completedAt = num(value.completedAt, "completedAt") ?? 0;
    return { v: 1, requestId, worker: w, completedAt, outcomes };
  });
}
