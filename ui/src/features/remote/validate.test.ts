import { describe, expect, it } from "vitest";
import { validateCheckRequest, validateCheckResult } from "./validate";

const req = (over: Record<string, unknown> = {}) => ({
  v: 1,
  id: "abc",
  createdAt: 5,
  battery: [{ kind: "health" }],
  ...over,
});

describe("validateCheckRequest", () => {
  it.each([
    ["not an object", [], "request must be an object"],
    ["version 2 before anything else", { v: 2, battery: "x" }, "unsupported request version"],
    ["blank id", req({ id: "  " }), '"id" must not be empty'],
    ["id too long", req({ id: "x".repeat(65) }), '"id" exceeds 64 characters'],
    ["createdAt not finite", req({ createdAt: "5" }), '"createdAt" must be a finite number or null'],
    ["battery not a list", req({ battery: {} }), "battery must be an array"],
    ["battery empty", req({ battery: [] }), "battery is empty"],
    ["13 tasks", req({ battery: Array(13).fill({ kind: "speed" }) }), "too many tasks (max 12)"],
    ["task not an object", req({ battery: [null] }), "battery[0] is not an object"],
    ["mtr without target", req({ battery: [{ kind: "mtr" }] }), '"battery[0].target" must be a string'],
    ["mtr blank target", req({ battery: [{ kind: "mtr", target: "   " }] }), '"battery[0].target" must not be empty'],
    ["unknown kind", req({ battery: [{ kind: "health" }, { kind: "ping" }] }), "battery[1]: unknown task kind"],
    ["note of 501", req({ note: "n".repeat(501) }), '"note" exceeds 500 characters'],
    ["from of 121", req({ from: "f".repeat(121) }), '"from" exceeds 120 characters'],
  ])("%s", (_name, value, error) => {
    expect(validateCheckRequest(value)).toEqual({ error });
  });

  it("cleans a valid request: 12 tasks pass, extra members go, null createdAt is 0, empty note is kept", () => {
    const battery = [...Array(11).fill({ kind: "speed", extra: 1 }), { kind: "mtr", target: "h", x: 2 }];
    const got = validateCheckRequest(req({ battery, createdAt: null, note: "", from: null, junk: true }));
    expect(got).toEqual({
      ok: { v: 1, id: "abc", createdAt: 0, note: "", battery: [...Array(11).fill({ kind: "speed" }), { kind: "mtr", target: "h" }] },
    });
  });
});

const health = (over: Record<string, unknown> = {}) => ({
  kind: "health",
  report: { online: true, dnsOk: true, latencyMs: 12, gateway: "192.0.2.1" },
  speed: null,
  verdict: "healthy",
  issues: [],
  ...over,
});
const result = (over: Record<string, unknown> = {}) => ({
  v: 1,
  requestId: "abc",
  worker: { label: "", os: "Linux", appVersion: "0.1.53" },
  completedAt: 9,
  outcomes: [],
  ...over,
});

describe("validateCheckResult", () => {
  it.each([
    ["not an object", null, "result must be an object"],
    ["version", result({ v: "1" }), "unsupported result version"],
    ["outcomes not a list", result({ outcomes: null }), "outcomes must be an array"],
    ["13 outcomes", result({ outcomes: Array(13).fill(health()) }), "too many outcomes (max 12)"],
    ["outcome not an object", result({ outcomes: [1] }), "outcomes[0] is not an object"],
    ["health without report", result({ outcomes: [health({ report: null })] }), "health report missing"],
    ["online not boolean", result({ outcomes: [health({ report: { online: 1, dnsOk: true } })] }), '"report.online" must be a boolean'],
    [
      "latency not finite",
      result({ outcomes: [health({ report: { online: true, dnsOk: true, latencyMs: "x" } })] }),
      '"report.latencyMs" must be a finite number or null',
    ],
    [
      "issue too long",
      result({ outcomes: [health({ issues: ["ok", "i".repeat(301)] })] }),
      '"outcomes[0].issues[1]" exceeds 300 characters',
    ],
    ["speed outcome without record", result({ outcomes: [{ kind: "speed" }] }), "speed result missing"],
    [
      "speed rate not finite",
      result({ outcomes: [{ kind: "speed", speed: { downMbps: Infinity } }] }),
      '"speed.downMbps" must be a finite number or null',
    ],
    ["65 hops", result({ outcomes: [{ kind: "mtr", target: "h", hops: Array(65).fill({}) }] }), "outcomes[0]: too many hops"],
    ["hops not a list", result({ outcomes: [health(), { kind: "mtr", target: "h", hops: {} }] }), "outcomes[1].hops must be an array"],
    ["unknown outcome", result({ outcomes: [{ kind: "dns" }] }), "outcomes[0]: unknown outcome kind"],
    ["worker missing", result({ worker: null }), "worker info missing"],
    ["worker without os", result({ worker: { label: null, appVersion: "" } }), '"worker.os" must be a string'],
  ])("%s", (_name, value, error) => {
    expect(validateCheckResult(value)).toEqual({ error });
  });

  it("keeps 20 issues, reads odd verdicts and task kinds, passes report and hops through", () => {
    const hops = [{ ttl: 1, hosts: ["192.0.2.1"], weird: [1] }];
    const got = validateCheckResult(
      result({
        completedAt: null,
        outcomes: [
          health({ verdict: "ok", issues: Array.from({ length: 25 }, (_, i) => `i${i}`), extra: 1 }),
          health({ issues: "nope" }),
          { kind: "error", taskKind: "ping", message: "" },
          { kind: "mtr", target: "h", hops },
        ],
      }),
    );
    if (!("ok" in got)) throw new Error(got.error);
    const [a, b, c, d] = got.ok.outcomes;
    expect(got.ok.completedAt).toBe(0);
    expect(got.ok.worker.label).toBe("");
    expect(a).toMatchObject({ verdict: "issues", issues: Array.from({ length: 20 }, (_, i) => `i${i}`) });
    expect(a).not.toHaveProperty("extra");
    expect(a.kind === "health" && a.report.gateway).toBe("192.0.2.1");
    expect(b).toMatchObject({ verdict: "healthy", issues: [] });
    expect(c).toEqual({ kind: "error", taskKind: "health", message: "" });
    expect(d).toEqual({ kind: "mtr", target: "h", targetIp: null, round: 0, hops });
  });
});
