import i18next from "i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { auditCsv, AUDIT_CSV_HEADER } from "./auditCsv";
import { isWirelessInterface, neighborKey, neighborSummary, type Neighbor } from "./neighbor";
import { DiscoveryStore, LOGGED_PORTS_KEY, NO_NEIGHBOR_MS, wireDiscoveryEvents } from "./store";

function neighbor(over: Partial<Neighbor> = {}): Neighbor {
  return {
    protocol: "LLDP",
    deviceId: "core-sw1",
    portId: "Gi1/0/12",
    platform: null,
    software: "IOS 15",
    vlan: 20,
    capabilities: ["Bridge"],
    mgmtAddress: "192.0.2.2",
    portDescription: null,
    sourceMac: "00:11:22:33:44:55",
    ttl: 120,
    ...over,
  };
}

const initial = DiscoveryStore.getState();
beforeEach(() => {
  DiscoveryStore.setState(initial, true);
  localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VEXTORIN__;
});

describe("neighbour helpers", () => {
  it.each([
    [null, false],
    ["eth0", false],
    ["wlan0", true],
    ["wlp3s0", true],
    ["Wi-Fi", true],
    ["AirPort", true],
    ["en0", true],
    ["en0.5", true],
    ["en01", false],
    ["en1", false],
    ["my-wireless-card", true],
  ])("isWirelessInterface(%j) = %s", (name, want) => {
    expect(isWirelessInterface(name)).toBe(want);
  });

  it("keys by protocol, source MAC and port, an absent port as empty", () => {
    expect(neighborKey(neighbor())).toBe("LLDP:00:11:22:33:44:55:Gi1/0/12");
    expect(neighborKey(neighbor({ portId: null }))).toBe("LLDP:00:11:22:33:44:55:");
  });

  it.each([
    ["en", "Switch: ?\nPort: Gi1/0/12\nVLAN: 0\nMgmt IP: 192.0.2.2\nProtocol: LLDP\nSource MAC: 00:11:22:33:44:55"],
    ["zh", "交换机：?\n端口：Gi1/0/12\nVLAN：0\n管理 IP：192.0.2.2\n协议：LLDP\n源 MAC：00:11:22:33:44:55"],
  ])("%s summary leaves out absent lines and keeps VLAN 0", (lng, text) => {
    initI18n();
    expect(neighborSummary(neighbor({ vlan: 0, deviceId: null }), i18next.getFixedT(lng, "common"))).toBe(text);
  });
});

describe("DiscoveryStore", () => {
  it("one card per switch port: repeats replace, other ports add", () => {
    const s = DiscoveryStore.getState();
    s.addNeighbor(neighbor({ ttl: 120 }));
    s.addNeighbor(neighbor({ ttl: 90 }));
    s.addNeighbor(neighbor({ portId: "Gi1/0/13" }));
    const map = DiscoveryStore.getState().neighbors;
    expect([...map.keys()]).toEqual(["LLDP:00:11:22:33:44:55:Gi1/0/12", "LLDP:00:11:22:33:44:55:Gi1/0/13"]);
    expect(map.get("LLDP:00:11:22:33:44:55:Gi1/0/12")!.ttl).toBe(90);
  });

  it("start clears the cards and a failed start leaves an error without privilege", async () => {
    const fake = installFakeBridge(() => {
      throw new Error("No such device eth9");
    });
    DiscoveryStore.getState().addNeighbor(neighbor());
    await DiscoveryStore.getState().start("eth9");
    expect(fake.calls).toEqual([{ cmd: "start_discovery", args: { interface: "eth9" } }]);
    const s = DiscoveryStore.getState();
    expect(s.neighbors.size).toBe(0);
    expect(s.listening).toBe(false);
    expect(s.error).toEqual({ message: "No such device eth9", needsPrivilege: false });
  });

  it("flags a silent minute only while listening with no neighbour", async () => {
    vi.useFakeTimers();
    installFakeBridge();
    await DiscoveryStore.getState().start(null);
    vi.advanceTimersByTime(NO_NEIGHBOR_MS - 1);
    expect(DiscoveryStore.getState().noNeighborTimeout).toBe(false);
    vi.advanceTimersByTime(1);
    expect(DiscoveryStore.getState().noNeighborTimeout).toBe(true);
    DiscoveryStore.getState().addNeighbor(neighbor());
    expect(DiscoveryStore.getState().noNeighborTimeout).toBe(false);

    await DiscoveryStore.getState().start(null);
    DiscoveryStore.getState().setStopped();
    vi.advanceTimersByTime(NO_NEIGHBOR_MS);
    expect(DiscoveryStore.getState().noNeighborTimeout).toBe(false);
  });

  it("follows the capture events", () => {
    const fake = installFakeBridge();
    wireDiscoveryEvents();
    fake.emit("discovery://listening", "wlan0");
    expect(DiscoveryStore.getState()).toMatchObject({ listening: true, iface: "wlan0", wireless: true });
    fake.emit("discovery://neighbor", neighbor());
    expect(DiscoveryStore.getState().neighbors.size).toBe(1);
    fake.emit("discovery://error", { message: "permission denied", needsPrivilege: true });
    expect(DiscoveryStore.getState()).toMatchObject({
      listening: false,
      error: { message: "permission denied", needsPrivilege: true },
    });
  });

  it("keeps the audit log in local storage, newest first", () => {
    const s = DiscoveryStore.getState();
    s.logPort("Room 204", neighbor());
    s.logPort("Room 205", neighbor({ portId: "Gi1/0/13" }));
    const stored = JSON.parse(localStorage.getItem(LOGGED_PORTS_KEY)!);
    expect(stored.map((p: { location: string }) => p.location)).toEqual(["Room 205", "Room 204"]);
    expect(stored[0].id).toMatch(/^port-[0-9a-z]{7}$/);

    DiscoveryStore.setState({ loggedPorts: [] });
    DiscoveryStore.getState().loadLoggedPorts();
    expect(DiscoveryStore.getState().loggedPorts).toHaveLength(2);
    DiscoveryStore.getState().deleteLoggedPort(stored[0].id);
    expect(JSON.parse(localStorage.getItem(LOGGED_PORTS_KEY)!)).toHaveLength(1);
    DiscoveryStore.getState().clearLoggedPorts();
    expect(localStorage.getItem(LOGGED_PORTS_KEY)).toBeNull();
  });

  it.each(["not json", "{}", '[{"id":1}]'])("reads unusable storage %j as an empty log", (text) => {
    localStorage.setItem(LOGGED_PORTS_KEY, text);
    DiscoveryStore.getState().loadLoggedPorts();
    expect(DiscoveryStore.getState().loggedPorts).toEqual([]);
  });

  it("an armed autostart starts once, on the next microtask", async () => {
    const fake = installFakeBridge();
    DiscoveryStore.getState().armAutostart("eth0");
    expect(fake.calls).toHaveLength(0);
    await Promise.resolve();
    expect(fake.calls).toEqual([{ cmd: "start_discovery", args: { interface: "eth0" } }]);
    expect(DiscoveryStore.getState().consumeAutostart()).toBe(false);
  });
});

describe("audit CSV", () => {
  it("writes VLAN 0, empty cells for absent values, and defuses formulas", () => {
    const entry = {
      id: "port-abcdefg",
      location: "=Room 2, desk 4",
      timestamp: 0,
      protocol: "CDP",
      deviceId: "sw",
      portId: null,
      vlan: 0,
      sourceMac: "aa:bb:cc:dd:ee:ff",
      mgmtAddress: null,
    };
    const [head, row] = auditCsv([entry]).split("\r\n");
    expect(head).toBe(AUDIT_CSV_HEADER.map((h) => `"${h}"`).join(","));
    expect(row.startsWith(`"'=Room 2, desk 4",`)).toBe(true);
    expect(row.endsWith(`,"CDP","sw","","0","aa:bb:cc:dd:ee:ff",""`)).toBe(true);
  });
});
