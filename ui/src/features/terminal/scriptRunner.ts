// The automation script runner as plain functions: the store keeps the run,
// the output seen so far and the timer, and carries out what these return.
import { errorText } from "../../lib/bridge";
import { EXPECT_BUFFER_LIMIT, delayMs, stripAnsi, type AutomationScript } from "./scripts";

/** What the run does at its current step. */
export type StepStart =
  { kind: "done" } | { kind: "wait"; ms: number; send: string } | { kind: "expect" } | { kind: "fail"; error: string };

function patternOf(value: string): RegExp | string {
  try {
    return new RegExp(value);
  } catch (e) {
    return `Regex error: ${errorText(e)}`;
  }
}

export function startStep(script: AutomationScript | undefined, index: number): StepStart {
  const step = script?.steps[index];
  if (!step) return { kind: "done" };
  if (step.type === "delay") return { kind: "wait", ms: delayMs(step.value), send: step.send };
  const re = patternOf(step.value);
  return typeof re === "string" ? { kind: "fail", error: re } : { kind: "expect" };
}

/** Output for an expect step: the text seen so far, and what to type once it matches. */
export type ExpectFeed =
  { kind: "waiting"; seen: string } | { kind: "matched"; send: string } | { kind: "fail"; error: string } | { kind: "ignored" };

export function feedExpect(script: AutomationScript | undefined, index: number, seen: string, text: string): ExpectFeed {
  const step = script?.steps[index];
  if (!step || step.type !== "expect") return { kind: "ignored" };
  const buffer = (seen + text).slice(-EXPECT_BUFFER_LIMIT);
  const re = patternOf(step.value);
  if (typeof re === "string") return { kind: "fail", error: re };
  return re.test(stripAnsi(buffer)) ? { kind: "matched", send: step.send } : { kind: "waiting", seen: buffer };
}
