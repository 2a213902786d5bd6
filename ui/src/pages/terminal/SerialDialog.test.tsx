import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { PaneStore, freshPane } from "../../features/terminal/panes";
import { SerialDialog } from "./SerialDialog";

initI18n();
afterEach(() => delete window.__VEXTORIN__);

const PORTS = [{ path: "/dev/ttyS0", kind: "pci", label: "/dev/ttyS0 — PCI" }];

describe("SerialDialog", () => {
  beforeEach(() =>
    PaneStore.setState({
      panes: { "pane-0": freshPane(), "pane-1": freshPane(), "pane-2": freshPane(), "pane-3": freshPane() },
      lastSerial: null,
    }),
  );

  it("opens a typed device path that is not listed, and a refresh keeps it", async () => {
    installFakeBridge((cmd) => (cmd === "list_serial_ports" ? PORTS : null));
    const onClose = vi.fn();
    render(<SerialDialog paneId="pane-0" onClose={onClose} />);
    const path = screen.getByLabelText("Device path");
    await waitFor(() => expect(path).toHaveValue("/dev/ttyS0"));
    await userEvent.clear(path);
    await userEvent.type(path, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    expect(screen.getByLabelText("Serial port")).toHaveValue("");
    await userEvent.click(screen.getByRole("button", { name: "Refresh ports" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Refresh ports" })).toBeEnabled());
    expect(path).toHaveValue("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(onClose).toHaveBeenCalled();
    expect(PaneStore.getState().panes["pane-0"].serial).toMatchObject({ path: "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", baud: 9600 });
  });

  it("takes a typed path when no port is listed", async () => {
    installFakeBridge((cmd) => (cmd === "list_serial_ports" ? [] : null));
    render(<SerialDialog paneId="pane-1" onClose={() => undefined} />);
    expect(await screen.findByText("No serial ports detected. Plug in an adapter and refresh.")).toBeInTheDocument();
    const open = screen.getByRole("button", { name: "Open" });
    expect(open).toBeDisabled();
    await userEvent.type(screen.getByLabelText("Device path"), "/dev/pts/7");
    await userEvent.click(open);
    expect(PaneStore.getState().panes["pane-1"].serial).toMatchObject({ path: "/dev/pts/7" });
  });

  it("offers the port and speed opened last", async () => {
    installFakeBridge((cmd) => (cmd === "list_serial_ports" ? PORTS : null));
    PaneStore.getState().openSerial("pane-0", "/dev/pts/7", 115200);
    render(<SerialDialog paneId="pane-1" onClose={() => undefined} />);
    await waitFor(() => expect(screen.getByRole("button", { name: "Refresh ports" })).toBeEnabled());
    expect(screen.getByLabelText("Device path")).toHaveValue("/dev/pts/7");
    expect(screen.getByLabelText("Baud rate")).toHaveValue("115200");
  });
});
