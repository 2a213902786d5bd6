import { describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { adviceKey, deriveFindings, isHealthy, isWireless, latencyGrade, PREVIEW_REPORT, type HealthReport } from "./report";

const r = (patch: Partial<HealthReport>): HealthReport => ({ ...PREVIEW_REPORT, ...patch });
const keys = (report: HealthReport, retransPct?: number | null) =>
  deriveFindings(
    report,
    retransPct === undefined ? undefined : { downMbps: 50, upMbps: 10, latencyMs: 20, retransPct, server: null, serverCountry: null },
  ).map((f) => f.key);

describe("deriveFindings", () => {
  it.each<[string, Partial<HealthReport>, string[]]>([
    ["the preview report", {}, []],
    ["offline with a high latency is only offline", { online: false, latencyMs: 300 }, ["offline"]],
    ["latency above 150", { latencyMs: 151 }, ["high-latency"]],
    ["latency of exactly 150", { latencyMs: 150 }, []],
    ["DNS failing", { dnsOk: false, dnsMs: null }, ["dns-fail"]],
    ["weak Wi-Fi", { wifiRssi: -71 }, ["weak-wifi"]],
    ["a low RSSI without an SSID", { wifiSsid: null, wifiRssi: -90 }, []],
    ["Half-Duplex", { linkDuplex: "Half-Duplex" }, ["half-duplex"]],
    ["full-duplex", { linkDuplex: "full-duplex" }, []],
    ["collisions with null input errors", { inputErrors: null, outputErrors: 0, collisions: 2 }, ["link-errors"]],
    ["pmtu 1500", { pmtu: 1500 }, []],
    ["pmtu 1492", { pmtu: 1492 }, ["restricted-mtu"]],
    ["pmtu null", { pmtu: null }, []],
    ["slow first byte", { httpTtfbMs: 501 }, ["high-ttfb"]],
    [
      "everything at once keeps the order",
      { online: false, dnsOk: false, wifiRssi: -80, linkDuplex: "half", outputErrors: 1, pmtu: 1400, httpTtfbMs: 900 },
      ["offline", "dns-fail", "weak-wifi", "half-duplex", "link-errors", "restricted-mtu", "high-ttfb"],
    ],
  ])("%s", (_, patch, expected) => {
    expect(keys(r(patch))).toEqual(expected);
  });

  it("counts retransmissions only with a speed result above 2 percent", () => {
    expect(keys(r({}), 2.5)).toEqual(["high-retransmits"]);
    expect(keys(r({}), 2)).toEqual([]);
    expect(keys(r({}), null)).toEqual([]);
  });

  it("labels findings in fixed English, whatever the chosen language", async () => {
    const i18n = initI18n();
    await i18n.changeLanguage("fr");
    try {
      expect(i18n.t("health.findings.dns-fail")).not.toBe("DNS resolution is failing");
      expect(deriveFindings(r({ dnsOk: false }))[0]).toEqual({
        key: "dns-fail",
        severity: "critical",
        label: "DNS resolution is failing",
      });
    } finally {
      await i18n.changeLanguage("en");
    }
  });
});

describe("isHealthy and grades", () => {
  it.each<[string, HealthReport | null, boolean]>([
    ["no report", null, false],
    ["preview", r({}), true],
    ["unmeasured latency", r({ latencyMs: null }), true],
    ["latency 151", r({ latencyMs: 151 }), false],
    ["DNS down", r({ dnsOk: false }), false],
    ["offline", r({ online: false, latencyMs: null }), false],
    // findings other than the three core checks do not spoil the verdict
    ["link errors only", r({ inputErrors: 5 }), true],
    // a critical finding never sits under a healthy verdict
    ["half-duplex link", r({ linkDuplex: "Half-Duplex" }), false],
  ])("%s", (_, report, healthy) => {
    expect(isHealthy(report)).toBe(healthy);
  });

  it.each<[Partial<HealthReport>, string]>([
    [{ latencyMs: 60 }, "good"],
    [{ latencyMs: 61 }, "warn"],
    [{ latencyMs: 150 }, "warn"],
    [{ latencyMs: 151 }, "bad"],
    [{ latencyMs: null }, "bad"],
    [{ online: false, latencyMs: 5 }, "bad"],
  ])("latency grade of %j is %s", (patch, grade) => {
    expect(latencyGrade(r(patch))).toBe(grade);
  });

  it.each<[Partial<HealthReport>, boolean]>([
    [{}, true],
    [{ wifiSsid: null, interface: "eth0" }, false],
    [{ wifiSsid: "", interface: "wlan0" }, true],
    [{ wifiSsid: null, interface: "Wi-Fi" }, true],
    [{ wifiSsid: null, interface: null }, false],
  ])("wireless %j -> %s", (patch, wireless) => {
    expect(isWireless(r(patch))).toBe(wireless);
  });
});

describe("adviceKey", () => {
  it.each<[string, Partial<HealthReport>, string]>([
    ["no answer from the gateway either", { online: false, gatewayLatencyMs: null, gatewayMac: null }, "health.advice.offline"],
    ["the gateway answers a ping", { online: false, gatewayLatencyMs: 3, gatewayMac: null }, "health.advice.offlineBeyondRouter"],
    ["only the gateway's MAC is known", { online: false, gatewayLatencyMs: null }, "health.advice.offlineBeyondRouter"],
  ])("offline, %s", (_, patch, key) => expect(adviceKey("offline", r(patch))).toBe(key));
});
