import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { LAST_SERIAL_KEY, PaneStore, freshPane } from "../../features/terminal/panes";
import { SerialDialog } from "./SerialDialog";

initI18n();
afterEach(() => delete window.__VEXTORIN__);

const PORTS = [{ path: "/dev/ttyS0", kind: "pci", label: "/dev/ttyS0 — PCI" }];

describe("SerialDialog", () => {
  beforeEach(() => {
    localStorage.clear();
    PaneStore.setState({
      panes: { "pane-0": freshPane(), "pane-1": freshPane(), "pane-2": freshPane(), "pane-3": freshPane() },
      lastSerial: null,
    });
  });

  it("never merges a listing that arrives late into the path the user is typing", async () => {
    let list: (ports: typeof PORTS) => void = () => undefined;
    const listed = new Promise<typeof PORTS>((resolve) => (list = resolve));
    installFakeBridge((cmd) => (cmd === "list_serial_ports" ? listed : null));
    render(<SerialDialog paneId="pane-0" onClose={() => undefined} />);
    const path = screen.getByLabelText("Device path");
    await userEvent.click(path);
    list(PORTS);
    await waitFor(() => expect(screen.getByRole("button", { name: "Refresh ports" })).toBeEnabled());
    await userEvent.type(path, "/dev/pts/3");
    expect(path).toHaveValue("/dev/pts/3");
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(PaneStore.getState().panes["pane-0"].serial).toMatchObject({ path: "/dev/pts/3" });
  });

  it("shows the listed port as the choice and the placeholder, never as text to delete; a typed path wins", async () => {
    installFakeBridge((cmd) => (cmd === "list_serial_ports" ? PORTS : null));
    const { unmount } = render(<SerialDialog paneId="pane-0" onClose={() => undefined} />);
    const path = screen.getByLabelText("Device path");
    await waitFor(() => expect(screen.getByLabelText("Serial port")).toHaveValue("/dev/ttyS0"));
    expect(path).toHaveValue("");
    expect(path).toHaveAttribute("placeholder", "/dev/ttyS0");
    await userEvent.click(path);
    await userEvent.type(path, "/tmp/ttyDEV");
    expect(path).toHaveValue("/tmp/ttyDEV");
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(PaneStore.getState().panes["pane-0"].serial).toMatchObject({ path: "/tmp/ttyDEV" });
    unmount();
    // Opened last and listed: the choice again, the field left empty; Open takes the choice.
    PaneStore.setState({ lastSerial: { path: "/dev/ttyS0", baud: 9600 } });
    render(<SerialDialog paneId="pane-1" onClose={() => undefined} />);
    await waitFor(() => expect(screen.getByLabelText("Serial port")).toHaveValue("/dev/ttyS0"));
    expect(screen.getByLabelText("Device path")).toHaveValue("");
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(PaneStore.getState().panes["pane-1"].serial).toMatchObject({ path: "/dev/ttyS0" });
  });

  it("offers the port and speed of an earlier run, and keeps the ones opened now for the next", async () => {
    installFakeBridge((cmd) => (cmd === "list_serial_ports" ? PORTS : null));
    localStorage.setItem(LAST_SERIAL_KEY, JSON.stringify({ path: "/dev/ttyUSB3", baud: 38400 }));
    const { unmount } = render(<SerialDialog paneId="pane-1" onClose={() => undefined} />);
    await waitFor(() => expect(screen.getByRole("button", { name: "Refresh ports" })).toBeEnabled());
    expect(screen.getByLabelText("Device path")).toHaveValue("/dev/ttyUSB3");
    expect(screen.getByLabelText("Baud rate")).toHaveValue("38400");
    unmount();
    PaneStore.getState().openSerial("pane-2", "/dev/pts/9", 57600);
    expect(JSON.parse(localStorage.getItem(LAST_SERIAL_KEY) ?? "null")).toEqual({ path: "/dev/pts/9", baud: 57600 });
  });

  it("opens a typed device path that is not listed, and a refresh keeps it", async () => {
    installFakeBridge((cmd) => (cmd === "list_serial_ports" ? PORTS : null));
    const onClose = vi.fn();
    render(<SerialDialog paneId="pane-0" onClose={onClose} />);
    const path = screen.getByLabelText("Device path");
    await waitFor(() => expect(path).toHaveAttribute("placeholder", "/dev/ttyS0"));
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
