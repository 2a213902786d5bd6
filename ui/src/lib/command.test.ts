import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { boolean, command, ignored, listOf, nullable, number, ReplyShapeError, shape, text } from "./command";

afterEach(() => {
  delete window.__VEXTORIN__;
});

interface Row {
  port: number;
  open: boolean;
  service?: string | null;
}
const scan = command<{ target: string }, Row[]>(
  "port_scan",
  listOf<Row>(shape<Row>({ port: number, open: boolean, service: nullable(text) })),
);

describe("command", () => {
  it("sends the name and arguments once and hands back a reply of the right shape", async () => {
    const rows = [
      { port: 22, open: true, service: "ssh", extra: 1 },
      { port: 23, open: false },
    ];
    const fake = installFakeBridge(() => rows);
    await expect(scan({ target: "127.0.0.1" })).resolves.toBe(rows);
    expect(fake.calls).toEqual([{ cmd: "port_scan", args: { target: "127.0.0.1" } }]);
  });

  it.each([
    [{ port: 22 }, 'Command "port_scan" sent back an unexpected reply: reply should be a list, got an object.'],
    [[{ port: "22", open: true }], 'Command "port_scan" sent back an unexpected reply: reply[0].port should be a number, got string "22".'],
    [[{ port: 22, open: true }, null], 'Command "port_scan" sent back an unexpected reply: reply[1] should be an object, got null.'],
    [
      [{ port: 22, open: true, service: 7 }],
      'Command "port_scan" sent back an unexpected reply: reply[0].service should be a string, got number 7.',
    ],
  ])("refuses a reply of the wrong shape with a clear text: %j", async (reply, message) => {
    installFakeBridge(() => reply);
    const err = await scan({ target: "h" }).catch((e) => e);
    expect(err).toBeInstanceOf(ReplyShapeError);
    expect((err as Error).message).toBe(message);
  });

  it("passes a back-end error through unchanged and takes any reply where none is read", async () => {
    installFakeBridge(() => {
      throw "Host is required";
    });
    await expect(scan({ target: "" })).rejects.toBe("Host is required");
    installFakeBridge(() => ({ anything: true }));
    await expect(command<void, void>("stop_ping", ignored)()).resolves.toBeUndefined();
  });
});

describe("command names", () => {
  it("are written only in typed command functions, never handed to callCommand by callers", () => {
    const sources = import.meta.glob(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}"], {
      query: "?raw",
      import: "default",
      eager: true,
    }) as Record<string, string>;
    const callers = Object.entries(sources)
      .filter(([path]) => path !== "./bridge.ts" && path !== "./command.ts")
      .filter(([, code]) => /\b(callCommand|rawInvoke)\s*[<(]/.test(code))
      .map(([path]) => path);
    expect(Object.keys(sources).length).toBeGreaterThan(50);
    expect(callers).toEqual([]);
  });
});
