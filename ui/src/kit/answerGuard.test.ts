import { describe, expect, it } from "vitest";
import { AnswerGate, eventKeyKind, keyKind, pressedAt, spendKeys, type KeyKind } from "./answerGuard";
import { isTabKey } from "./keys";
import rule from "./answerRule.json";

interface Case {
  name: string;
  before: string[];
  lastPress?: number;
  availableAt?: number;
  shownLate?: number;
  keys: (string | number | boolean | null)[][];
}

// The rule's table, shared with the window's own questions (src/shell/tests/answer_gate_test.cpp).
describe.each(rule.cases as Case[])("the answer rule: $name", ({ before, keys, lastPress, availableAt, shownLate }) => {
  it("lets through exactly the keys it names", () => {
    const shown = 1000;
    const gate = new AnswerGate(shown, before, lastPress === undefined ? undefined : shown + lastPress, rule.waitMs);
    if (shownLate !== undefined) gate.shown(shown + shownLate);
    gate.madeAvailable(shown + (availableAt ?? rule.waitMs));
    const got = keys.map(([at, what, key, kind]) => {
      const when = shown + (at as number);
      if (what === "press") return gate.press(key as string, kind as KeyKind, when);
      if (what === "click") return gate.click(when);
      if (what === "aside") {
        gate.aside(kind as KeyKind, when);
        return null; // it answers nothing: there is no answer to compare
      }
      return gate.release(key as string);
    });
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

// WebKitGTK stamps an event with the time the display gave it, on the page's clock; what cannot be that is now.
describe("when a press was made", () => {
  it.each([
    ["made 300 ms ago", 4700, 4700],
    ["a few ms ahead of now, as the clocks' conversion leaves it", 5006, 5000],
    ["far ahead (another clock)", 1.7e12, 5000],
    ["older than any event on its way", -60_000, 5000],
  ])("%s", (_, stamp, want) => expect(pressedAt({ timeStamp: stamp, isTrusted: true }, 5000)).toBe(want));
  it("a script's event is made now", () => expect(pressedAt({ timeStamp: 4700, isTrusted: false }, 5000)).toBe(5000));
});

// A key spent on a question reaches nothing more until its release, however the window's focus comes and
// goes while it is held; a fresh press (not a repeat) says its release went elsewhere.
describe("a spent key", () => {
  const key = (type: string, init: KeyboardEventInit = {}) =>
    !window.dispatchEvent(new KeyboardEvent(type, { code: "Enter", key: "Enter", cancelable: true, ...init }));
  it.each([
    [
      "held through a blur and focus: its repeats and release",
      [["blur"], ["focus"], ["keydown", true, true], ["keypress", true, true], ["keyup", false, true], ["keydown", false, false]],
    ],
    [
      "held on: its repeats until its release",
      [
        ["keydown", true, true],
        ["keydown", true, true],
        ["keyup", false, true],
        ["keyup", false, false],
      ],
    ],
    [
      "released while the window was away: its next press is fresh",
      [["blur"], ["focus"], ["keydown", false, false], ["keyup", false, false]],
    ],
  ] as const)("%s", (_, events) => {
    window.dispatchEvent(new KeyboardEvent("keydown", { code: "Enter", key: "Enter" }));
    spendKeys(["Enter"]);
    const got = events.map(([type, repeat]) =>
      type === "blur" || type === "focus" ? (window.dispatchEvent(new Event(type)), undefined) : key(type, { repeat }),
    );
    expect(got).toEqual(events.map((e) => (e.length > 1 ? e[2] : undefined)));
    key("keyup");
  });
});
