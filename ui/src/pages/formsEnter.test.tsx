import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { installFakeBridge } from "../testing/fakeBridge";
import { Input, onEnter } from "../kit";
import { PingPanel } from "../features/ping/PingPanel";
import { PingStore, stopPingRun } from "../features/ping/store";
import { VaultStore } from "../features/terminal/vaultStore";
import DevicesPage from "./devices/DevicesPage";
import { DeviceServicesStore } from "./devices/store";
import { BackupsTab } from "./terminal/BackupsTab";
import { SerialDialog } from "./terminal/SerialDialog";
import { SnmpStore, SnmpTab } from "./devices/SnmpTab";
import { SweepTab } from "./lanscan/SweepTab";
import TopologyPage from "./topology/TopologyPage";
import { MemoryRouter } from "react-router";

initI18n();

const devices = DeviceServicesStore.getState();
const ping = PingStore.getState();
const vault = VaultStore.getState();
afterEach(async () => {
  cleanup();
  if (PingStore.getState().running) await stopPingRun();
  DeviceServicesStore.setState(devices, true);
  PingStore.setState(ping, true);
  VaultStore.setState(vault, true);
  delete window.__VEXTORIN__;
});

const answers = (cmd: string) =>
  ({ tftp_start: 6900, syslog_start: 5140, start_ping: { run: 1 }, list_backups: [], run_ssh_backup: "hostname r1" })[cmd] ?? null;

// Each form of the page, and the call its button makes: Enter in any of its fields makes that call.
describe("Enter in a field runs its form", () => {
  const ssh = {
    id: "c1",
    name: "r1",
    protocol: "ssh",
    host: "192.0.2.1",
    port: 22,
    username: "u",
    authKind: "password",
    hasSecret: true,
    updatedAt: 0,
  };
  it.each<[string, () => ReactElement, (() => Promise<void>) | null, string, string]>([
    [
      "TFTP root",
      () => <DevicesPage />,
      () => userEvent.click(screen.getByRole("tab", { name: /TFTP Server/ })),
      "Serve directory",
      "tftp_start",
    ],
    ["TFTP port", () => <DevicesPage />, () => userEvent.click(screen.getByRole("tab", { name: /TFTP Server/ })), "Port", "tftp_start"],
    [
      "syslog port",
      () => <DevicesPage />,
      () => userEvent.click(screen.getByRole("tab", { name: /Syslog/ })),
      "Listen port",
      "syslog_start",
    ],
    ["ping target", () => <PingPanel />, null, "Target Host or IP", "start_ping"],
    ["ping count", () => <PingPanel />, null, "Count", "start_ping"],
    ["ping size", () => <PingPanel />, null, "Packet Size (B)", "start_ping"],
    ["backup command", () => <BackupsTab />, null, "Backup CLI Command", "run_ssh_backup"],
  ])("%s", async (_, page, open, label, cmd) => {
    const fake = installFakeBridge(answers);
    VaultStore.setState({ connections: [ssh] });
    render(page());
    if (open) await open();
    const dir = screen.queryByLabelText("Serve directory");
    if (dir) await userEvent.type(dir, "/srv/tftp");
    const target = screen.queryByLabelText("Target Host or IP");
    if (target) await userEvent.type(target, "127.0.0.1");
    await userEvent.type(screen.getByLabelText(label), "{Enter}");
    await waitFor(() => expect(fake.calls.filter((c) => c.cmd === cmd)).toHaveLength(1));
  });
});

describe("Enter in the serial port's path opens it", () => {
  it("opens the typed path and closes the dialog", async () => {
    installFakeBridge((cmd) => (cmd === "list_serial_ports" ? [] : null));
    const onClose = vi.fn();
    render(<SerialDialog paneId="pane-0" onClose={onClose} />);
    const path = screen.getByLabelText("Device path");
    await userEvent.clear(path);
    await userEvent.type(path, "{Enter}");
    expect(onClose).not.toHaveBeenCalled(); // nothing typed: nothing to open
    await userEvent.type(path, "/dev/pts/7{Enter}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("onEnter", () => {
  it("runs on Enter, not on other keys nor on the Enter that ends an input method's composition", () => {
    const run = vi.fn();
    render(<Input aria-label="f" onKeyDown={onEnter(run)} />);
    const field = screen.getByLabelText("f");
    fireEvent.keyDown(field, { key: "a" });
    fireEvent.keyDown(field, { key: "Enter", isComposing: true });
    fireEvent.keyDown(field, { key: "Enter", keyCode: 229 });
    expect(run).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: "Enter" });
    expect(run).toHaveBeenCalledTimes(1);
  });
});

// Forms whose fields had an Enter of their own: the Enter that ends a composition runs nothing, a plain one
// runs the form's highlighted action (in SNMP, Walk, never the grey Get).
describe("Enter in a field runs the form's highlighted action, never an input method's Enter", () => {
  const snmp = SnmpStore.getState();
  afterEach(() => {
    cleanup();
    SnmpStore.setState(snmp, true);
  });
  it.each<[string, () => ReactElement, string, string]>([
    ["sweep subnet", () => <SweepTab />, "Subnet (CIDR)", "subnet_sweep"],
    ["sweep ports", () => <SweepTab />, "Probe ports (optional)", "subnet_sweep"],
    ["SNMP agent", () => <SnmpTab />, "Agent host (IP)", "snmp_walk"],
    ["SNMP community", () => <SnmpTab />, "Community", "snmp_walk"],
    ["SNMP OID", () => <SnmpTab />, "OID", "snmp_walk"],
    [
      "topology subnet",
      () => (
        <MemoryRouter>
          <TopologyPage />
        </MemoryRouter>
      ),
      "LAN subnet (CIDR)",
      "subnet_sweep",
    ],
  ])("%s", async (_, page, label, cmd) => {
    const fake = installFakeBridge((c) => (c === "list_interfaces" ? [] : c === "subnet_sweep" || c.startsWith("snmp_") ? [] : null));
    SnmpStore.setState({ host: "127.0.0.1" });
    render(page());
    const field = screen.getByLabelText(label);
    fireEvent.keyDown(field, { key: "Enter", isComposing: true });
    fireEvent.keyDown(field, { key: "Enter", keyCode: 229 });
    const ran = () => fake.calls.filter((c) => c.cmd === "subnet_sweep" || c.cmd.startsWith("snmp_")).map((c) => c.cmd);
    expect(ran()).toEqual([]);
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(ran()).toEqual([cmd]));
  });
});
