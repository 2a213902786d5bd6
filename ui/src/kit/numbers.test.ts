import { describe, expect, it } from "vitest";
import { portNumber } from "./numbers";

describe("portNumber", () => {
  it.each([
    ["22", 22],
    [" 443 ", 443],
    ["1", 1],
    ["65535", 65535],
    ["0", null],
    ["65536", null],
    ["99999", null],
    ["", null],
    ["  ", null],
    ["-1", null],
    ["80abc", null],
    ["8.5", null],
    ["1e3", null],
    ["0x50", null],
  ])("%j -> %s", (text, port) => expect(portNumber(text)).toBe(port));
});
