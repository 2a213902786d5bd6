import { describe, expect, it } from "vitest";
import { deviceChecks, mediaErrorText } from "./device";
import { CHECK_WEIGHTS, combineStatus, gradeHigherBetter, gradeLowerBetter, issueAdvice, readinessScore, reportIssues } from "./grading";
import { bandwidthChecks, networkChecks, type StunRow } from "./network";
import { videoReportFileName, videoReportMarkdown } from "./report";
import { speedResult as speed } from "./speedFixture";
import { VIDEO_CHECK_TARGETS } from "./targets";
import type { VideoCheckItem } from "./types";

const PLATFORMS = VIDEO_CHECK_TARGETS.platforms;
const stunRow = (over: Partial<StunRow>): StunRow => ({
  label: "stun.example",
  host: "stun.example:3478",
  reachable: true,
  rttAvgMs: 40,
  rttBestMs: 30,
  rttWorstMs: 60,
  jitterMs: 4,
  lossPct: 0,
  mappedAddr: "198.51.100.7:5000",
  ...over,
});
const byId = (list: VideoCheckItem[], id: string) => list.find((c) => c.id === id)!;
const reachAll = (ok: boolean) =>
  PLATFORMS.map((p) => ({
    id: p.id,
    label: p.endpoints[0].label,
    host: p.endpoints[0].host,
    port: 443,
    proto: "tcp",
    reachable: ok,
    rttMs: ok ? 31.4 : null,
  }));

describe("grading", () => {
  it.each([
    [null, "skip"],
    [NaN, "skip"],
    [150, "good"],
    [151, "warn"],
    [300, "warn"],
    [301, "bad"],
  ])("latency %s -> %s", (v, s) => expect(gradeLowerBetter(v as number | null, 150, 300)).toBe(s));
  it.each([
    [-60, "good"],
    [-65, "warn"],
    [-71, "bad"],
    [undefined, "skip"],
  ])("rssi %s -> %s", (v, s) => expect(gradeHigherBetter(v, -60, -70)).toBe(s));
  it.each([
    [[], "skip"],
    [["skip", "good"], "good"],
    [["good", "warn", "skip"], "warn"],
    [["warn", "bad"], "bad"],
  ] as const)("combine %j -> %s", (list, s) => expect(combineStatus(list)).toBe(s));
  it.each([
    [{ name: "NotAllowedError" }, "Permission denied"],
    [{ name: "SecurityError" }, "Permission denied"],
    [{ name: "OverconstrainedError" }, "No suitable device found"],
    [{ name: "NotReadableError" }, "Device is in use by another app"],
    [new Error("odd"), "odd"],
  ])("media error %j", (e, text) => expect(mediaErrorText(e)).toBe(text));
});

describe("network checks", () => {
  it("with no STUN answer: three bad checks and no idle round trip, so bufferbloat is skipped", () => {
    const out = networkChecks({ servers: [stunRow({ reachable: false, rttAvgMs: null })], nat: "blocked" }, [], null, PLATFORMS);
    for (const id of ["latency", "jitter", "loss"]) expect(byId(out.checks, id)).toMatchObject({ status: "bad", value: "No response" });
    // advice only for what was measured: the blocked UDP, not latency it never saw
    const advised = issueAdvice(reportIssues([], out.checks, out.platforms)).filter((a) => a.advice);
    expect(advised.map((a) => a.issue.id)).toEqual(["nat"]);
    expect(byId(out.checks, "nat")).toMatchObject({ value: "UDP blocked", status: "bad", detail: "Outbound UDP appears blocked" });
    expect(byId(out.checks, "wifi")).toMatchObject({ status: "skip", value: "Wired / n/a" });
    expect(out.idleRtt).toBeNull();
    expect(byId(bandwidthChecks(speed(50, 20, 80), null, out.idleRtt), "bufferbloat")).toMatchObject({
      status: "skip",
      detail: "Needs both idle and loaded latency",
    });
    expect(out.platforms.map((p) => p.status)).toEqual(["skip", "skip", "skip", "skip"]);
    expect(out.platforms[0].total).toBe(1);
  });

  it("an error answer is not silence: the checks say the server refused, the NAT is unknown", () => {
    const out = networkChecks(
      {
        servers: [
          stunRow({ label: "Refusing", reachable: false, rttAvgMs: null, error: "401 Unauthorized" }),
          stunRow({ reachable: false, rttAvgMs: null }),
        ],
        nat: "unknown",
      },
      [],
      null,
      PLATFORMS,
    );
    expect(byId(out.checks, "latency")).toMatchObject({
      status: "bad",
      value: "Error answer",
      detail: "Refusing answered with an error (401 Unauthorized) — UDP gets out, but no round trip was measured",
    });
    expect(byId(out.checks, "nat")).toMatchObject({ value: "Unknown" });
  });

  it("names that did not resolve are told from silence", () => {
    const late = (label: string) =>
      stunRow({ label, reachable: false, rttAvgMs: null, lookupError: `Could not resolve ${label} within 3 s` });
    const detail = (servers: ReturnType<typeof stunRow>[]) =>
      byId(networkChecks({ servers, nat: "blocked" }, [], null, PLATFORMS).checks, "latency").detail;
    expect(detail([late("a.test"), late("b.test")])).toBe("None of the STUN servers' names resolved — check the DNS settings");
    // one server was asked and stayed silent: that still points at UDP
    expect(detail([late("a.test"), stunRow({ reachable: false, rttAvgMs: null })])).toBe(
      "STUN/UDP didn't get out — a firewall may be blocking media ports",
    );
  });

  it("picks the fastest server; a single answer leaves jitter unrated", () => {
    const out = networkChecks(
      {
        servers: [
          stunRow({ label: "slow", rttAvgMs: 90 }),
          stunRow({ label: "fast", rttAvgMs: 20.4, rttBestMs: null, jitterMs: null, lossPct: 91.7 }),
        ],
        nat: "cone",
      },
      reachAll(true),
      { wifiSsid: "Lab", wifiRssi: -66, wifiSignalPct: null, wifiRssiEstimated: true, wifiChannel: "36", pmtu: 1400 },
      PLATFORMS,
    );
    expect(byId(out.checks, "latency")).toMatchObject({ value: "20 ms", detail: "Round-trip to fast", status: "good" });
    expect(byId(out.checks, "jitter")).toMatchObject({ value: "—", status: "skip" });
    expect(byId(out.checks, "loss")).toMatchObject({ value: "91.7%", status: "bad" });
    expect(byId(out.checks, "wifi")).toMatchObject({ value: "-66 dBm (est.)", detail: "Lab · ch 36", status: "warn" });
    expect(byId(out.checks, "mtu")).toMatchObject({
      value: "1400 B",
      status: "warn",
      detail: "Reduced MTU can fragment media (VPN/tunnel?)",
    });
    expect(out.idleRtt).toBe(20.4);
    expect(out.platforms[0].endpoints[0]).toEqual({
      id: "reach-zoom-zoom.us-443",
      label: "Zoom web/signaling",
      status: "good",
      value: "31 ms",
      detail: "zoom.us:443/tcp",
    });
  });

  it.each([
    [speed(null, null), "boom", ["skip", "skip", "skip"], "boom"],
    [speed(null, null), null, ["skip", "skip", "skip"], "The speed test didn't produce a result"],
    [speed(250, 2, 95), null, ["good", "warn", "warn"], undefined],
  ])("bandwidth %j (%s)", (result, error, statuses, detail) => {
    const checks = bandwidthChecks(result, error, 20);
    expect(checks.map((c) => c.status)).toEqual(statuses);
    if (detail) expect(checks[0].detail).toBe(detail);
    else expect(checks.map((c) => c.value)).toEqual(["250 Mbps", "2.0 Mbps", "+75 ms"]);
  });
});

describe("device checks", () => {
  it.each([
    [{ cameraHeight: 720, cameraFps: 30, cameraLabel: "Cam" }, "good", "720p · 30 fps"],
    [{ cameraHeight: 720, cameraFps: 15 }, "warn", "720p · 15 fps"],
    [{ cameraError: "Permission denied" }, "bad", "Unavailable"],
    [{}, "skip", "Not tested"],
  ])("camera %j", (facts, status, value) => {
    expect(deviceChecks({ mediaSupported: true, ...facts })[0]).toMatchObject({ status, value });
  });

  it("grades microphone, speakers and system", () => {
    const [, mic, speaker, system] = deviceChecks({ mediaSupported: true, micPeak: 0.005, outputs: 0, cores: 8, memoryGb: 16 });
    expect(mic).toMatchObject({ status: "warn", value: "peak 1%" });
    expect(speaker).toMatchObject({ status: "warn", value: "None found" });
    expect(system).toMatchObject({ status: "good", value: "8 cores · 16 GB" });
    const unsupported = deviceChecks({ mediaSupported: false, cores: 2 });
    expect(unsupported.map((c) => [c.status, c.value])).toEqual([
      ["skip", "Unavailable"],
      ["skip", "Unavailable"],
      ["skip", "Unavailable"],
      ["warn", "2 cores"],
    ]);
  });
});

describe("score, issues and report", () => {
  const allGood = (): VideoCheckItem[] =>
    [
      "camera",
      "microphone",
      "speaker",
      "system",
      "latency",
      "jitter",
      "loss",
      "nat",
      "wifi",
      "mtu",
      "download",
      "upload",
      "bufferbloat",
    ].map((id) => ({ id, label: id, status: "good", value: "ok" }));
  const goodPlatforms = networkChecks(null, reachAll(true), null, PLATFORMS).platforms;

  it("a symmetric NAT alone costs its weight", () => {
    const checks = allGood();
    byId(checks, "nat").status = "bad";
    const weight = Object.values(CHECK_WEIGHTS).reduce((a, b) => a + b, 0);
    expect(readinessScore(checks, goodPlatforms)).toBe(Math.round((100 * (weight - 2)) / weight));
    expect(readinessScore([], [])).toBe(0);
  });

  it("lists unreachable platforms as bad issues sharing one advice", () => {
    const platforms = networkChecks(null, reachAll(false), null, PLATFORMS).platforms;
    expect(platforms.every((p) => p.status === "bad")).toBe(true);
    const checks = allGood();
    byId(checks, "jitter").status = "warn";
    const issues = reportIssues(checks.slice(0, 4), checks.slice(4), platforms);
    expect(issues.map((i) => i.id)).toEqual(["platform-zoom", "platform-teams", "platform-meet", "platform-webex", "jitter"]);
    expect(issues[0].value).toBe("0/1 reachable");
    const advice = issueAdvice(issues).filter((a) => a.advice);
    expect(advice.map((a) => a.issue.id)).toEqual(["platform-zoom", "jitter"]);
    expect(readinessScore(checks, platforms)).toBeLessThan(readinessScore(checks, goodPlatforms));
  });

  it("writes the Markdown report with escaped cells", () => {
    const checks = allGood();
    byId(checks, "camera").status = "bad";
    byId(checks, "camera").detail = "a|b\r\nc";
    const md = videoReportMarkdown({
      device: checks.slice(0, 4),
      network: checks.slice(4),
      platforms: goodPlatforms,
      nat: "cone",
      score: 91,
      generatedAt: 0,
    });
    const lines = md.split("\n");
    expect(lines[0]).toBe("# Vextorin — Video Check");
    expect(lines[4]).toBe("**Readiness:** 91/100 — Ready for video calls");
    expect(lines[6]).toBe("**Things to check (1):**");
    expect(lines).toContain("| ❌ camera | ok — a\\|b c |");
    expect(lines).toContain("| ✅ Zoom | 1/1 reachable |");
    expect(md).toContain("## Recommended fixes\n- **camera:** The camera couldn't be opened");
    expect(videoReportFileName(new Date(Date.UTC(2025, 2, 4, 9, 7)))).toBe("vextorin-video-2025-03-04-09-07.md");
  });
});
