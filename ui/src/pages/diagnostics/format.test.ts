import { describe, expect, it } from "vitest";
import { certificateBadge, formatHopLine, tlsPort, visibleHops } from "./format";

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
    ["abc", 443],
    ["0", 443],
    ["8443", 8443],
  ])("%j -> %d", (text, port) => expect(tlsPort(text)).toBe(port));
});
