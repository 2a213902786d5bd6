import { describe, expect, it } from "vitest";
import { PREVIEW_REPORT, type HealthReport } from "../report";
import { buildDeviceScript, catalogueFor, detectPlatform, fixesFor, portProblem, sentLines } from "./catalogue";

const r = (patch: Partial<HealthReport>): HealthReport => ({ ...PREVIEW_REPORT, ...patch });

describe("detectPlatform", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Win32", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "MacIntel", "mac"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "Linux x86_64", "linux"],
    ["Something else", "", "unknown"],
  ])("%s / %s -> %s", (ua, platform, expected) => {
    expect(detectPlatform(ua, platform)).toBe(expected);
  });
});

describe("catalogueFor", () => {
  it("is empty after a failed run or without a report", () => {
    expect(catalogueFor(r({ online: false }), "A health check is already running.", null, "mac")).toEqual([]);
    expect(catalogueFor(null, null, null, "mac")).toEqual([]);
  });

  it("gives one entry per finding, in order, with its fixes", () => {
    const cat = catalogueFor(r({ online: false, dnsOk: false, inputErrors: 3 }), null, null, "linux");
    expect(cat.map((c) => [c.finding.key, c.fixes.map((f) => f.id)])).toEqual([
      ["offline", ["renew-dhcp", "reset-interface"]],
      ["dns-fail", ["flush-dns", "set-dns-resolver"]],
      ["link-errors", ["restart-switch-port", "clear-arp-cache", "advisory"]],
    ]);
  });

  it("adds the retransmission finding from the speed result", () => {
    const speed = { downMbps: 10, upMbps: 5, latencyMs: 9, retransPct: 4, server: null, serverCountry: null };
    expect(catalogueFor(r({}), null, speed, "mac").map((c) => c.fixes.map((f) => f.id))).toEqual([
      ["restart-switch-port", "advisory"],
    ]);
  });
});

describe("local fixes", () => {
  it("falls back to en0 on macOS and passes it on", () => {
    const [renew] = fixesFor("offline", r({ interface: null }), "mac");
    expect(renew.preview).toEqual({ display: "ipconfig set en0 DHCP", elevated: true });
    expect(renew.params).toEqual({ interface: "en0" });
  });

  it("falls back to Wi-Fi on Windows, where flushing needs no elevation", () => {
    const [flush, setDns] = fixesFor("dns-fail", r({ interface: null }), "windows");
    expect(flush.preview).toEqual({ display: "ipconfig /flushdns", elevated: false });
    expect(setDns.preview?.display).toBe('netsh interface ipv4 set dns name="Wi-Fi" static 1.1.1.1');
    expect(setDns.params).toEqual({ interface: "Wi-Fi", resolvers: ["1.1.1.1", "8.8.8.8"] });
  });

  it("clamps the MTU to the measured path MTU", () => {
    const [fix] = fixesFor("restricted-mtu", r({ pmtu: 1400, interface: "eth0" }), "linux");
    expect(fix).toMatchObject({
      id: "set-mtu",
      title: "Clamp the interface MTU to 1400",
      preview: { display: "ip link set eth0 mtu 1400", elevated: true },
      params: { interface: "eth0", mtu: 1400 },
    });
  });

  it("shows the macOS preview on an unknown platform", () => {
    const [, reset] = fixesFor("offline", r({ interface: "en1" }), "unknown");
    expect(reset.preview?.display).toBe("ifconfig en1 down && ifconfig en1 up");
  });
});

describe("device fixes", () => {
  it.each<[string, string | null]>([
    ["Gi0/1", null],
    ["  GigabitEthernet1/0/24  ", null],
    ["Te1/1/1.100", null],
    ["", "portEmpty"],
    ["   ", "portEmpty"],
    ["x".repeat(65), "portTooLong"],
    ["Gi0/1;", "portChars"],
    ["Gi0/1\nreload", "portChars"],
  ])("port %j -> %s", (port, problem) => {
    expect(portProblem(port)).toBe(problem);
  });

  it("fills the port into the restart script", () => {
    const [fix] = fixesFor("link-errors", r({}), "mac");
    const script = buildDeviceScript(fix, "Gi0/1");
    expect(script.id).toBe("remediation-restart-switch-port");
    expect(script.name).toBe("Remediation: Restart switch port (Gi0/1)");
    expect(script.steps[2]).toEqual({ id: "pr3", type: "expect", value: "[(]config[)]#$", send: "interface Gi0/1" });
    expect(sentLines(script)).toBe("enable; configure terminal; interface Gi0/1; shutdown; no shutdown; end");
  });

  it("names the ARP script without a port", () => {
    const [arp] = fixesFor("high-latency", r({}), "mac");
    expect(buildDeviceScript(arp, "").name).toBe("Remediation: Clear ARP cache");
  });
});
