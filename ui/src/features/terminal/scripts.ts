// Automation scripts: built-in templates and the user's own, kept in local storage.
import type { AutomationScript, ScriptStep } from "../../lib/automationScript";
import { readStored, writeStored } from "../../lib/storage";
import templates from "./scriptTemplates.json";

export type { AutomationScript, ScriptStep } from "../../lib/automationScript";

export const SCRIPTS_KEY = "vextorin_automation_scripts";
export const EXPECT_BUFFER_LIMIT = 8 * 1024;

type StepRow = [type: ScriptStep["type"], value: string, send: string];

// Step ids are the template's prefix and the step's number.
export const TEMPLATES: AutomationScript[] = templates.map(({ stepPrefix, steps, ...script }) => ({
  ...script,
  steps: (steps as StepRow[]).map(([type, value, send], i) => ({ id: `${stepPrefix}${i + 1}`, type, value, send })),
}));

export function loadStoredScripts(): AutomationScript[] {
  const raw = readStored(SCRIPTS_KEY);
  if (raw === null) return structuredClone(TEMPLATES);
  try {
    const parsed: unknown = JSON.parse(raw);
    if (Array.isArray(parsed)) return parsed as AutomationScript[];
  } catch {
    // fall through to the templates
  }
  return structuredClone(TEMPLATES);
}

export function storeScripts(scripts: AutomationScript[]): void {
  writeStored(SCRIPTS_KEY, JSON.stringify(scripts));
}

export function newScriptId(): string {
  let s = "";
  while (s.length < 7) s += Math.random().toString(36).slice(2);
  return `custom-${s.slice(0, 7)}`;
}

export function stripAnsi(text: string): string {
  return text.replace(/\x1b\[[0-9;]*[A-Za-z]/g, "");
}

/** The text to type for a step: one line feed at the end unless it already ends a line. */
export function lineOf(send: string): string {
  return /[\r\n]$/.test(send) ? send : `${send}\n`;
}

export function delayMs(value: string): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}
