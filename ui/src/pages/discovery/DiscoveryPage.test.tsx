import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { InterfaceStore } from "../../lib/stores/interfaces";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import DiscoveryPage from "./DiscoveryPage";
import { DiscoveryStore } from "../../features/discovery/store";

initI18n();

const initial = DiscoveryStore.getState();
const sw = {
  protocol: "CDP",
  deviceId: "edge-sw2",
  portId: "Fa0/3",
  platform: "WS-C2960",
  software: null,
  vlan: 0,
  capabilities: ["Switch"],
  mgmtAddress: null,
  portDescription: null,
  sourceMac: "00:aa:bb:cc:dd:ee",
  ttl: 180,
};

beforeEach(() => {
  DiscoveryStore.setState(initial, true);
  InterfaceStore.setState({ selected: "eth1" });
  localStorage.clear();
});
afterEach(() => {
  delete window.__VEXTORIN__;
});

describe("DiscoveryPage", () => {
  it("a privilege error offers the fix, which restarts the capture on the selected interface", async () => {
    const fake = installFakeBridge();
    render(<DiscoveryPage />);
    act(() => DiscoveryStore.getState().setError({ message: "eth1: permission denied", needsPrivilege: true }));
    expect(screen.getByText("Capture failed")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Grant packet capture access" }));
    await waitFor(() => expect(DiscoveryStore.getState().listening).toBe(true));
    expect(fake.calls.map((c) => c.cmd)).toEqual(["fix_bpf_permissions", "start_discovery"]);
    expect(fake.calls[1].args).toEqual({ interface: "eth1" });
    expect(screen.queryByText("Capture failed")).toBeNull();
  });

  it("a failed fix shows its text under the button", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "fix_bpf_permissions") throw new Error("Request dismissed");
      return null;
    });
    render(<DiscoveryPage />);
    act(() => DiscoveryStore.getState().setError({ message: "denied", needsPrivilege: true }));
    await userEvent.click(screen.getByRole("button", { name: "Grant packet capture access" }));
    expect(await screen.findByText("Request dismissed")).toBeInTheDocument();
  });

  it("shows a card per neighbour and logs a port only with a non-blank location", async () => {
    installFakeBridge();
    render(<DiscoveryPage />);
    act(() => DiscoveryStore.getState().addNeighbor(sw));
    expect(screen.getByText("edge-sw2")).toBeInTheDocument();
    expect(screen.getByText("holdtime 180s")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: /Log Port Details/ }));
    const field = screen.getByRole("textbox", { name: "Outlet / Location (e.g. Room 204)" });
    await userEvent.click(field);
    await userEvent.paste("   ");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(DiscoveryStore.getState().loggedPorts).toHaveLength(0);

    await userEvent.clear(field);
    await userEvent.paste("  Room 204 ");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(DiscoveryStore.getState().loggedPorts.map((p) => p.location)).toEqual(["Room 204"]);
  });

  it("the audit panel lists the logged ports", async () => {
    DiscoveryStore.getState().logPort("Room 204", sw);
    render(<DiscoveryPage />);
    await userEvent.click(screen.getByRole("button", { name: /Audit Log/ }));
    const panel = screen.getByRole("region", { name: "Port Audit Log" });
    expect(panel).toHaveTextContent("Room 204");
    expect(panel).toHaveTextContent("VLAN: 0");
  });

  it("hints at Wi-Fi when the selected interface is wireless", () => {
    InterfaceStore.setState({ selected: "wlan0" });
    render(<DiscoveryPage />);
    expect(screen.getByText(/You're capturing on WiFi/)).toBeInTheDocument();
  });
});
