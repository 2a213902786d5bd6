import { describe, expect, it } from "vitest";
import { EXPECT_BUFFER_LIMIT, type AutomationScript } from "./scripts";
import { feedExpect, startStep } from "./scriptRunner";

const script: AutomationScript = {
  id: "s",
  name: "s",
  description: "",
  steps: [
    { id: "1", type: "expect", value: "[#]$", send: "show version" },
    { id: "2", type: "delay", value: "250", send: "exit" },
    { id: "3", type: "delay", value: "soon", send: "" },
    { id: "4", type: "expect", value: "[", send: "x" },
  ],
};

describe("startStep", () => {
  it.each([
    [0, { kind: "expect" }],
    [1, { kind: "wait", ms: 250, send: "exit" }],
    [2, { kind: "wait", ms: 0, send: "" }],
    [3, { kind: "fail", error: expect.stringMatching(/^Regex error: /) }],
    [4, { kind: "done" }],
  ])("step %i", (index, want) => expect(startStep(script, index)).toEqual(want));

  it("a script that is gone is done", () => expect(startStep(undefined, 0)).toEqual({ kind: "done" }));
});

describe("feedExpect", () => {
  it("matches a prompt split over chunks and colour codes", () => {
    const first = feedExpect(script, 0, "", "sw1");
    expect(first).toEqual({ kind: "waiting", seen: "sw1" });
    expect(feedExpect(script, 0, "sw1", "\x1b[1m#\x1b[0m")).toEqual({ kind: "matched", send: "show version" });
  });

  it("keeps only the last stretch of output", () => {
    const fed = feedExpect(script, 0, "a".repeat(EXPECT_BUFFER_LIMIT), "bc");
    expect(fed).toEqual({ kind: "waiting", seen: "a".repeat(EXPECT_BUFFER_LIMIT - 2) + "bc" });
  });

  it("ignores output on a delay step and fails on a broken pattern", () => {
    expect(feedExpect(script, 1, "", "#")).toEqual({ kind: "ignored" });
    expect(feedExpect(script, 3, "", "x")).toMatchObject({ kind: "fail" });
  });
});
