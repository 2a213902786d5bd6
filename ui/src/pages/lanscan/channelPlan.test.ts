import { describe, expect, it } from "vitest";
import { BAND_CHANNELS, bandKey, classifyOverlap, parseChannelText, planChannels } from "./channelPlan";
import type { WifiNetwork } from "./types";

const ap = (channel: string | null, band: string | null, signal: number | null = -50): WifiNetwork => ({
  ssid: "net",
  bssid: null,
  channel,
  signal,
  security: null,
  band,
});

describe("candidate lists", () => {
  it("6 GHz has 59 channels from 1 to 233", () => {
    expect(BAND_CHANNELS["6"]).toHaveLength(59);
    expect(BAND_CHANNELS["6"].at(-1)).toBe(233);
  });
});

describe("parsing", () => {
  it.each([
    ["149 (5GHz, 80MHz)", "5", { channel: 149, width: 80 }],
    ["36 (5GHz, 40 mhz)", "5", { channel: 36, width: 40 }],
    ["11", "2.4", { channel: 11, width: 20 }],
    ["44", "5", { channel: 44, width: 80 }],
    ["ch 6", "2.4", null],
    ["0", "2.4", null],
    [null, "2.4", null],
  ] as const)("channel text %j in band %s", (text, band, want) => {
    expect(parseChannelText(text, band)).toEqual(want);
  });

  it.each([
    ["6 GHz", "6"],
    ["5 GHz", "5"],
    ["2.4 GHz", "2.4"],
    ["2,4 GHz", "2.4"],
    ["", null],
    [null, null],
  ])("band %j -> %j", (text, want) => {
    expect(bandKey(text)).toBe(want);
  });
});

describe("classifyOverlap", () => {
  it.each([
    [6, 20, 6, 20, "cci"],
    [6, 20, 3, 20, "aci"],
    [6, 20, 2, 20, "none"], // edges touch at 2427 MHz
    [36, 80, 48, 80, "aci"],
  ] as const)("ch %d/%d vs AP %d/%d", (c, w, a, aw, want) => {
    expect(classifyOverlap(c, w, a, aw, c > 14 ? "5" : "2.4")).toBe(want);
  });
});

describe("planChannels", () => {
  it("an empty scan still plans 2.4 GHz: 1, 6 and 11 best, none chosen over the others", () => {
    const plans = planChannels([]);
    expect(plans.map((p) => p.band)).toEqual(["2.4"]);
    const [plan] = plans;
    expect(plan.bestChannel).toBeNull();
    for (const s of plan.scores) {
      expect(s.interferenceScore).toBe(0);
      expect(s.recommendation).toBe([1, 6, 11].includes(s.channel) ? "best" : "congested");
    }
  });

  it("one AP on channel 6 at -50 dBm", () => {
    const [plan] = planChannels([ap("6", "2.4 GHz", -50)]);
    const by = new Map(plan.scores.map((s) => [s.channel, s]));
    expect(by.get(6)!.recommendation).toBe("congested");
    expect(by.get(6)!.interferenceScore).toBeCloseTo((4 * 50) / 70);
    for (const ch of [3, 4, 5, 7, 8, 9]) {
      expect(by.get(ch)!.aciAps).toHaveLength(1);
      expect(by.get(ch)!.interferenceScore).toBeCloseTo(50 / 70);
    }
    for (const ch of [1, 2, 10, 11, 12, 13]) expect(by.get(ch)!.interferenceScore).toBe(0);
    expect(by.get(1)!.recommendation).toBe("best");
    expect(by.get(11)!.recommendation).toBe("best");
    for (const ch of [2, 3, 4, 5, 7, 8, 9, 10, 12, 13]) expect(by.get(ch)!.recommendation).toBe("congested");
    expect(plan.bestChannel).toBe(1);
  });

  it("two co-channel APs make a recommended channel avoid; an outside channel with one is avoid", () => {
    const [plan] = planChannels([ap("1", "2.4 GHz"), ap("1", "2.4 GHz", -80), ap("13", "2.4 GHz")]);
    const by = new Map(plan.scores.map((s) => [s.channel, s]));
    expect(by.get(1)!.recommendation).toBe("avoid");
    expect(by.get(13)!.recommendation).toBe("avoid");
    expect(plan.bestChannel).toBe(6);
  });

  it("normalises recommended scores into best, good and congested", () => {
    // 80 MHz candidates around two 20 MHz APs: 44 and 48 see the strong one, 157 and 161 the weak one
    const [, plan] = planChannels([ap("52 (5GHz, 20MHz)", "5 GHz", -30), ap("165 (5GHz, 20MHz)", "5 GHz", -65)]);
    const by = new Map(plan.scores.map((s) => [s.channel, s]));
    expect(plan.band).toBe("5");
    expect(by.get(48)!.interferenceScore).toBeCloseTo(1);
    expect(by.get(161)!.interferenceScore).toBeCloseTo(0.5);
    expect(by.get(48)!.recommendation).toBe("congested");
    expect(by.get(161)!.recommendation).toBe("good");
    expect(by.get(36)!.recommendation).toBe("best");
  });

  it("keeps band order, skips unusable rows, and plans 6 GHz only when it has an AP", () => {
    const plans = planChannels([ap("37", "6 GHz"), ap("x1", "5 GHz"), ap("11", null), ap("149 (5GHz, 80MHz)", "5 GHz", null)]);
    expect(plans.map((p) => p.band)).toEqual(["2.4", "5", "6"]);
    expect(plans[1].parsedAps).toEqual([{ ssid: "net", bssid: null, signal: -100, band: "5", channelNumber: 149, channelWidthMhz: 80 }]);
    expect(plans[0].parsedAps).toEqual([]);
  });
});
