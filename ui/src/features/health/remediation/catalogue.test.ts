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
    expect(catalogueFor(r({}), null, speed, "mac").map((c) => c.fixes.map((f) => f.id))).toEqual([["restart-switch-port", "advisory"]]);
  });
});

describe("local fixes", () => {
  it.each(["linux", "mac", "windows"] as const)("without an interface on %s, the interface-bound fixes name none and cannot run", (p) => {
    for (const report of [r({ interface: null, pmtu: 1400 }), r({ interface: "  ", pmtu: 1400 })]) {
      const fixes = (["offline", "dns-fail", "restricted-mtu"] as const).flatMap((f) => fixesFor(f, report, p));
      const byId = Object.fromEntries(fixes.map((f) => [f.id, f]));
      for (const id of ["renew-dhcp", "reset-interface", "set-dns-resolver", "set-mtu"]) {
        expect(byId[id]).toMatchObject({ unavailable: "noInterface" });
        expect(byId[id].params).toBeUndefined();
        expect(byId[id].preview).toBeUndefined();
      }
      // flushing is not bound to an interface
      expect(byId["flush-dns"].unavailable).toBeUndefined();
      expect(JSON.stringify(fixes)).not.toMatch(/\ben0\b|Wi-Fi"/);
    }
  });

  it("on Windows flushing needs no elevation and the reported interface is named", () => {
    const [flush, setDns] = fixesFor("dns-fail", r({ interface: "Ethernet" }), "windows");
    expect(flush.preview).toEqual({ display: "ipconfig /flushdns", elevated: false });
    expect(setDns.preview?.display).toBe('netsh interface ipv4 set dns name="Ethernet" static 1.1.1.1');
    expect(setDns.params).toEqual({ interface: "Ethernet", resolvers: ["1.1.1.1", "8.8.8.8"] });
  });

  it("on Linux the previews name what renews and flushes, on the reported interface", () => {
    const [renew] = fixesFor("offline", r({ interface: "enp3s0" }), "linux");
    expect(renew.preview?.display.split("\n").map((l) => l.split("  #")[0])).toEqual([
      "nmcli device connect enp3s0",
      "networkctl renew enp3s0",
      "dhclient -r enp3s0; dhclient enp3s0",
    ]);
    expect(renew.params).toEqual({ interface: "enp3s0" });
    const [flush] = fixesFor("dns-fail", r({ interface: "enp3s0" }), "linux");
    expect(flush.preview?.display).toMatch(/^resolvectl flush-caches .*\nnscd -i hosts /);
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
