import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { InterfaceStore, isSelectableInterface, type InterfaceInfo } from "./interfaces";

const iface = (over: Partial<InterfaceInfo>): InterfaceInfo => ({
  name: "eth0",
  description: null,
  ipv4: [],
  ipv6: [],
  mac: "52:54:00:12:34:56",
  is_up: true,
  is_loopback: false,
  ...over,
});

describe("isSelectableInterface", () => {
  it.each([
    ["plain up interface", iface({}), true],
    ["loopback by all-zero mac", iface({ name: "lo", mac: "00:00:00:00:00:00", is_loopback: true }), false],
    ["any name with all-zero mac", iface({ name: "tun0", mac: "00:00:00:00:00:00" }), false],
    ["name containing Loopback", iface({ name: "Loopback Pseudo-Interface 1" }), false],
    ["description with LOOPBACK", iface({ description: "Software LOOPBACK adapter" }), false],
    ["down with null mac", iface({ is_up: false, mac: null }), false],
    ["down with empty mac", iface({ is_up: false, mac: "" }), false],
    ["down with a real mac", iface({ is_up: false }), true],
    ["up with null mac", iface({ name: "wg0", mac: null }), true],
    ["is_loopback alone is not consulted", iface({ is_loopback: true }), true],
  ])("%s", (_, i, shown) => {
    expect(isSelectableInterface(i)).toBe(shown);
  });
});

describe("InterfaceStore.refresh", () => {
  let fake: ReturnType<typeof installFakeBridge> | null = null;
  beforeEach(() => InterfaceStore.setState({ list: [], selected: null, npcapAvailable: true }));
  afterEach(() => fake?.remove());

  it("outside the shell empties the list and calls nothing", async () => {
    InterfaceStore.setState({ list: [iface({})] });
    await InterfaceStore.getState().refresh();
    expect(InterfaceStore.getState().list).toEqual([]);
  });

  it("fills the list when the driver is available", async () => {
    fake = installFakeBridge((cmd) => (cmd === "is_npcap_available" ? true : [iface({})]));
    await InterfaceStore.getState().refresh();
    expect(fake.calls.map((c) => c.cmd)).toEqual(["is_npcap_available", "list_interfaces"]);
    expect(InterfaceStore.getState().list).toHaveLength(1);
  });

  it("empties a filled list when the driver is unavailable", async () => {
    InterfaceStore.setState({ list: [iface({})] });
    fake = installFakeBridge(() => false);
    await InterfaceStore.getState().refresh();
    expect(InterfaceStore.getState()).toMatchObject({ list: [], npcapAvailable: false });
  });

  it("takes a check that gets no answer as no missing driver", async () => {
    fake = installFakeBridge((cmd) => (cmd === "is_npcap_available" ? null : [iface({})]));
    await InterfaceStore.getState().refresh();
    expect(InterfaceStore.getState()).toMatchObject({ npcapAvailable: true });
    expect(InterfaceStore.getState().list).toHaveLength(1);
  });

  it("keeps the previous list when a call fails", async () => {
    InterfaceStore.setState({ list: [iface({ name: "old" })] });
    fake = installFakeBridge((cmd) => {
      if (cmd === "list_interfaces") throw "backend down";
      return true;
    });
    await InterfaceStore.getState().refresh();
    expect(InterfaceStore.getState().list[0].name).toBe("old");
  });

  it("never lets an older, slower answer replace a newer one", async () => {
    const pending: Array<(v: unknown) => void> = [];
    window.__VEXTORIN__ = {
      invoke: (cmd) => (cmd === "is_npcap_available" ? Promise.resolve(true) : new Promise((res) => pending.push(res))),
      listen: () => () => {},
      emit: () => {},
    };
    fake = { remove: () => delete window.__VEXTORIN__ } as never;
    const first = InterfaceStore.getState().refresh();
    await Promise.resolve();
    await Promise.resolve();
    const second = InterfaceStore.getState().refresh();
    while (pending.length < 2) await new Promise((r) => setTimeout(r, 0));
    pending[1]([iface({ name: "newer" })]);
    await second;
    pending[0]([iface({ name: "older" })]);
    await first;
    expect(InterfaceStore.getState().list.map((i) => i.name)).toEqual(["newer"]);
  });
});
