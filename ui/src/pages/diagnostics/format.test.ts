import i18next from "i18next";
import { afterEach, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { certificateBadge, formatHopLine, readerDate, tlsPort, visibleHops } from "./format";

const hop = (over = {}) => ({ ttl: 3, hosts: ["10.0.0.1"], sent: 10, recv: 9, lossPct: 10, lastMs: 12.34, avgMs: 11.96, ...over });

describe("formatHopLine", () => {
  it.each([
    [hop(), ` 3. ${"10.0.0.1".padEnd(40)}  10.0%   10/9  Last: 12.3ms      Avg: 12.0ms`],
    [
      hop({ ttl: 12, hosts: [], recv: 0, lossPct: 100, lastMs: null, avgMs: null }),
      `12. ${"???".padEnd(40)} 100.0%   10/0  Last:     -       Avg:     -`,
    ],
  ])("%j", (h, line) => expect(formatHopLine(h)).toBe(line));

  it("hides hops with no host and no reply", () => {
    const hops = [hop({ ttl: 1 }), hop({ ttl: 2, hosts: [], recv: 0 }), hop({ ttl: 3, hosts: [], recv: 1 })];
    expect(visibleHops(hops).map((h) => h.ttl)).toEqual([1, 3]);
  });
});

describe("certificateBadge", () => {
  it.each([
    [true, 200, { kind: "expired" }],
    [false, 13, { kind: "expiring", days: 13 }],
    [false, 14, { kind: "valid", days: 14 }],
  ] as const)("expired=%s days=%d", (expired, days, badge) => expect(certificateBadge(expired, days)).toEqual(badge));
});

describe("tlsPort", () => {
  it.each([
    ["", 443],
    [" 8443 ", 8443],
    ["65535", 65535],
    ["abc", null],
    ["0", null],
    ["99999", null],
    ["44x", null],
  ])("%j -> %s", (text, port) => expect(tlsPort(text)).toBe(port));
});

initI18n();

describe("readerDate", () => {
  const other = (text: string) => `other: ${text}`;
  afterEach(() => i18next.changeLanguage("en"));
  it.each([
    ["en", "Dec 16, 2026, 12:26:21 PM UTC"],
    ["de", "16.12.2026, 12:26:21 UTC"],
    ["fr", "16 déc. 2026, 12:26:21 UTC"],
    ["zh", "2026年12月16日 UTC 12:26:21"],
  ])("%s writes a certificate date its own way", async (lng, shown) => {
    await i18next.changeLanguage(lng);
    expect(readerDate("2026-12-16T12:26:21Z", other, "UTC").replace(/\u202f/g, " ")).toBe(shown);
  });

  it("passes any other text on", () => {
    expect(readerDate("Invalid date: 99", other, "UTC")).toBe("other: Invalid date: 99");
    expect(readerDate("2026-13-45T99:00:00Z", other, "UTC")).toBe("other: 2026-13-45T99:00:00Z");
  });
});
