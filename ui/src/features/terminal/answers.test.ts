import { describe, expect, it } from "vitest";
import { withoutTerminalAnswers } from "./answers";

describe("the terminal's own answers", () => {
  it.each([
    ["device attributes", "\x1b[?1;2c", ""],
    ["secondary attributes", "\x1b[>0;276;0c", ""],
    ["cursor position", "\x1b[24;80R", ""],
    ["device status", "\x1b[0n", ""],
    ["background colour", "\x1b]11;rgb:0b0b/1010/2020\x1b\\", ""],
    ["palette colour, bell end", "\x1b]4;1;rgb:ffff/6b6b/6b6b\x07", ""],
    ["mode report", "\x1b[?2004;2$y", ""],
    ["typed keys pass", "show ver\r", "show ver\r"],
    ["arrows and function keys pass", "\x1b[A\x1b[B\x1bOP\x1b[15~", "\x1b[A\x1b[B\x1bOP\x1b[15~"],
    ["a paste passes", "\x1b[200~conf t\nint g0/1\x1b[201~", "\x1b[200~conf t\nint g0/1\x1b[201~"],
    ["answers mixed with keys", "l\x1b[?1;2cs\x1b[3;1R\r", "ls\r"],
  ])("%s", (_name, input, left) => {
    expect(withoutTerminalAnswers(input)).toBe(left);
  });
});
