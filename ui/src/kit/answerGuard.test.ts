import { describe, expect, it } from "vitest";
import { AnswerGate, keyKind, type KeyKind } from "./answerGuard";
import rule from "./answerRule.json";

// The rule's table, shared with the window's own questions (src/shell/tests/answer_gate_test.cpp).
describe.each(rule.cases)("the answer rule: $name", ({ before, keys }) => {
  it("lets through exactly the keys it names", () => {
    const gate = new AnswerGate(1000, before, rule.waitMs);
    const got = keys.map(([at, what, key, kind]) =>
      what === "press" ? gate.press(key as string, kind as KeyKind, 1000 + (at as number)) : gate.release(key as string),
    );
    expect(got).toEqual(keys.map((k) => k[4]));
  });
});

describe("what a key does to a question", () => {
  it.each([
    ["Tab", "move"],
    ["Shift", "hold"],
    ["Control", "hold"],
    ["Alt", "hold"],
    ["AltGraph", "hold"],
    ["Meta", "hold"],
    ["Enter", "answer"],
    [" ", "answer"],
    ["Escape", "answer"],
    ["a", "answer"],
  ])("%s %s", (key, kind) => expect(keyKind(key)).toBe(kind));
});
