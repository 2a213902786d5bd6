import i18next from "i18next";
import { errorText, isDesktopShell } from "../../../lib/bridge";
import { applyFix } from "../commands";
import { readStored, writeStored } from "../../../lib/storage";
import type { RemediationFix } from "./catalogue";

export const FIX_HISTORY_KEY = "vextorin_fix_history";
export const FIX_HISTORY_LIMIT = 50;
export const OUTPUT_LIMIT = 4000;

export interface FixResult {
  fixId: string;
  success: boolean;
  exitCode: number | null;
  stdout: string;
  stderr: string;
}

export interface FixHistoryEntry {
  id: string;
  at: number;
  fixId: string;
  target: "local" | "device";
  title: string;
  command: string;
  elevated: boolean;
  success: boolean;
  exitCode: number | null;
  output: string;
  status?: "launched" | "success" | "failed";
}

export function clip(text: string): string {
  return text.length > OUTPUT_LIMIT ? `${text.slice(0, OUTPUT_LIMIT)}…` : text;
}

export function newEntryId(now = Date.now()): string {
  let tail = "";
  for (let i = 0; i < 5; i++) tail += Math.floor(Math.random() * 36).toString(36);
  return `fix-${now.toString(36)}-${tail}`;
}

export function loadFixHistory(): FixHistoryEntry[] {
  const raw = readStored(FIX_HISTORY_KEY);
  if (raw === null) return [];
  try {
    const v = JSON.parse(raw) as unknown;
    return Array.isArray(v) ? (v as FixHistoryEntry[]) : [];
  } catch {
    return [];
  }
}

function prepend(entry: FixHistoryEntry): void {
  writeStored(FIX_HISTORY_KEY, JSON.stringify([entry, ...loadFixHistory()].slice(0, FIX_HISTORY_LIMIT)));
}

// Written in the language chosen at the time, like the error texts the log keeps.
const logText = (key: string) => i18next.t(`health.fixLog.${key}`);

async function runFix(fix: RemediationFix): Promise<FixResult> {
  const failed = (stderr: string): FixResult => ({ fixId: fix.id, success: false, exitCode: null, stdout: "", stderr });
  if (!isDesktopShell()) return failed(logText("browserOnly"));
  const p = fix.params ?? {};
  try {
    return await applyFix({
      req: { fixId: fix.id, interface: p.interface ?? null, mtu: p.mtu ?? null, resolvers: p.resolvers ?? null },
    });
  } catch (e) {
    return failed(errorText(e));
  }
}

export const FixHistoryStore = {
  async applyFix(fix: RemediationFix): Promise<FixResult> {
    const result = await runFix(fix);
    prepend({
      id: newEntryId(),
      at: Date.now(),
      fixId: fix.id,
      target: fix.target,
      title: fix.title,
      command: fix.preview?.display ?? "",
      elevated: fix.preview?.elevated ?? false,
      success: result.success,
      exitCode: result.exitCode,
      output: clip([result.stdout, result.stderr].filter((s) => s).join("\n")),
    });
    return result;
  },

  recordDeviceFix(fix: RemediationFix, device: string, command: string): string {
    const id = newEntryId();
    prepend({
      id,
      at: Date.now(),
      fixId: fix.id,
      target: "device",
      title: `${fix.title} · ${device}`,
      command: clip(command),
      elevated: false,
      success: false,
      exitCode: null,
      output: logText("launched"),
      status: "launched",
    });
    return id;
  },

  settleDeviceFix(id: string, success: boolean): void {
    const list = loadFixHistory();
    const entry = list.find((e) => e.id === id);
    if (!entry) return;
    entry.success = success;
    entry.status = success ? "success" : "failed";
    entry.output = logText(success ? "completed" : "notCompleted");
    writeStored(FIX_HISTORY_KEY, JSON.stringify(list));
  },
};
