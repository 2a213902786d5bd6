import { describe, expect, it } from "vitest";
import { AnswerGate, eventKeyKind, keyKind, type KeyKind } from "./answerGuard";
import { isTabKey } from "./keys";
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
    ["Escape", "safe"],
    ["a", "answer"],
  ])("%s %s", (key, kind) => expect(keyKind(key)).toBe(kind));
});

// Keys as WebKitGTK delivers them: X sends Shift+Tab as ISO_Left_Tab, which the page sees as "Unidentified"
// with Tab's code and key code, whichever modifier was pressed first.
describe("a key event's kind", () => {
  const safe = document.createElement("button");
  safe.dataset.safe = "";
  const other = document.createElement("button");
  document.body.append(safe, other);
  it.each([
    ["Tab", { key: "Tab", code: "Tab", keyCode: 9 }, other, "move"],
    ["Shift+Tab", { key: "Unidentified", code: "Tab", keyCode: 9, shiftKey: true }, other, "move"],
    ["Ctrl+Shift+Tab", { key: "Unidentified", code: "Tab", keyCode: 9, shiftKey: true, ctrlKey: true }, other, "move"],
    ["Escape", { key: "Escape", code: "Escape" }, safe, "safe"],
    ["Escape on another answer", { key: "Escape", code: "Escape" }, other, "safe"],
    ["Enter on the safe answer: typed as text, it waits", { key: "Enter", code: "Enter" }, safe, "answer"],
    ["Space on the safe answer: typed as text, it waits", { key: " ", code: "Space" }, safe, "answer"],
    ["Enter on another answer", { key: "Enter", code: "Enter" }, other, "answer"],
    ["Shift", { key: "Shift", code: "ShiftLeft" }, other, "hold"],
  ] as const)("%s", (_, init, target, kind) => {
    let got: KeyKind | undefined;
    target.addEventListener("keydown", (e) => (got = eventKeyKind(e)), { once: true });
    target.dispatchEvent(new KeyboardEvent("keydown", { ...init, bubbles: true }));
    expect(got).toBe(kind);
  });
  it.each([
    [{ key: "Tab", code: "Tab", keyCode: 9 }, true],
    [{ key: "Unidentified", code: "Tab", keyCode: 9 }, true],
    [{ key: "Unidentified", code: "", keyCode: 9 }, true],
    [{ key: "Unidentified", code: "Escape", keyCode: 27 }, false],
    [{ key: "t", code: "KeyT", keyCode: 84 }, false],
  ])("Tab: %o is %s", (e, tab) => expect(isTabKey(e)).toBe(tab));
});
