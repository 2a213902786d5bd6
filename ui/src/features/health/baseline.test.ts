import { afterEach, describe, expect, it } from "vitest";
import { BASELINE_KEY, compareToBaseline, loadBaseline } from "./baseline";
import { PREVIEW_REPORT, type HealthReport } from "./report";

const r = (patch: Partial<HealthReport>): HealthReport => ({ ...PREVIEW_REPORT, ...patch });
const row = (a: Partial<HealthReport>, b: Partial<HealthReport>, key: keyof HealthReport) =>
  compareToBaseline(r(a), r(b)).find((d) => d.key === key)!;

describe("compareToBaseline", () => {
  it("lists every field in order and nothing changed against itself", () => {
    const rows = compareToBaseline(r({}), r({}));
    expect(rows.map((d) => d.key)).toEqual([
      "online",
      "latencyMs",
      "dnsOk",
      "dnsMs",
      "gateway",
      "gatewayLatencyMs",
      "interface",
      "localIp",
      "pmtu",
      "wifiRssi",
      "wifiSignalPct",
      "linkSpeed",
      "linkDuplex",
      "inputErrors",
      "outputErrors",
      "httpConnectMs",
      "httpTlsMs",
      "httpTtfbMs",
    ]);
    expect(rows.filter((d) => d.changed)).toEqual([]);
  });

  it.each<[string, Partial<HealthReport>, Partial<HealthReport>, keyof HealthReport, object]>([
    ["18 against 18.0", { latencyMs: 18 }, { latencyMs: 18.0 }, "latencyMs", { changed: false, direction: "neutral" }],
    [
      "18 against 18.4",
      { latencyMs: 18 },
      { latencyMs: 18.4 },
      "latencyMs",
      { changed: true, before: "18 ms", after: "18.4 ms", direction: "worse" },
    ],
    ["a falling latency", { latencyMs: 40 }, { latencyMs: 12.345 }, "latencyMs", { after: "12.3 ms", direction: "better" }],
    ["a lower path MTU", { pmtu: 1500 }, { pmtu: 1400 }, "pmtu", { before: "1500 B", after: "1400 B", direction: "worse" }],
    [
      "a number becoming null",
      { dnsMs: 12 },
      { dnsMs: null },
      "dnsMs",
      { changed: true, before: "12 ms", after: "—", direction: "neutral" },
    ],
    ["RSSI is neutral", { wifiRssi: -45 }, { wifiRssi: -60 }, "wifiRssi", { changed: true, direction: "neutral" }],
    [
      "going offline",
      { online: true },
      { online: false },
      "online",
      { changed: true, before: "Online", after: "Offline", direction: "worse" },
    ],
    ["DNS recovering", { dnsOk: false }, { dnsOk: true }, "dnsOk", { before: "Failing", after: "OK", direction: "better" }],
    ["a new gateway", { gateway: "10.0.0.1" }, { gateway: "10.0.0.254" }, "gateway", { changed: true, direction: "neutral" }],
    ["gateway null and empty show a dash", { gateway: null }, { gateway: "" }, "gateway", { before: "—", after: "—" }],
  ])("%s", (_, a, b, key, expected) => {
    expect(row(a, b, key)).toMatchObject(expected);
  });

  it("treats an absent text field as null", () => {
    const old = r({ linkSpeed: null });
    const now = r({});
    delete (now as Partial<HealthReport>).linkSpeed;
    expect(compareToBaseline(old, now).find((d) => d.key === "linkSpeed")!.changed).toBe(false);
  });
});

describe("loadBaseline", () => {
  afterEach(() => localStorage.clear());

  it.each([
    ["not JSON", "{oops"],
    ["no report", JSON.stringify({ capturedAt: 1 })],
    ["a text stamp", JSON.stringify({ report: PREVIEW_REPORT, capturedAt: "yesterday" })],
    ["an array", "[]"],
  ])("%s counts as no baseline", (_, raw) => {
    localStorage.setItem(BASELINE_KEY, raw);
    expect(loadBaseline()).toBeNull();
  });

  it("reads a stored baseline", () => {
    localStorage.setItem(BASELINE_KEY, JSON.stringify({ report: PREVIEW_REPORT, capturedAt: 42 }));
    expect(loadBaseline()).toEqual({ report: PREVIEW_REPORT, capturedAt: 42 });
  });
});
