import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { PaneStore, freshPane } from "../../features/terminal/panes";
import { VaultStore } from "../../features/terminal/vaultStore";
import { PaneFrame } from "./PaneFrame";

// The terminal widget needs a real browser; these tests are about what starts it.
vi.mock("./TerminalPane", () => ({ TerminalPane: () => null }));

initI18n();

const conn = (id: string, name: string) => ({
  id,
  name,
  protocol: "ssh",
  host: `10.0.0.${id.length}`,
  port: 22,
  username: "admin",
  authKind: "password",
  hasSecret: true,
  updatedAt: 1,
});

const fresh = () => ({ "pane-0": freshPane(), "pane-1": freshPane(), "pane-2": freshPane(), "pane-3": freshPane() });

describe("PaneFrame's connection chooser", () => {
  beforeEach(() => {
    VaultStore.setState({ connections: [conn("a", "core"), conn("bb", "edge")] });
    PaneStore.setState({ panes: fresh(), activePaneId: "pane-0" });
  });

  it("moving through the list picks without connecting; Enter connects the pick", async () => {
    render(<PaneFrame paneId="pane-1" />);
    const chooser = screen.getByLabelText("Choose connection...");
    // Arrow keys and type-ahead on a closed list change its value at once.
    fireEvent.change(chooser, { target: { value: "a" } });
    fireEvent.change(chooser, { target: { value: "bb" } });
    expect(PaneStore.getState().panes["pane-1"]).toMatchObject({ connectionId: null, connecting: false });
    expect(screen.getByRole("button", { name: "Connect" })).toBeEnabled();
    fireEvent.keyDown(chooser, { key: "Enter" });
    expect(PaneStore.getState().panes["pane-1"]).toMatchObject({ connectionId: "bb", connecting: true });
  });

  it("a click on an option of the open list connects it; the Connect button waits for a choice", async () => {
    render(<PaneFrame paneId="pane-2" />);
    const connect = screen.getByRole("button", { name: "Connect" });
    expect(connect).toBeDisabled();
    const chooser = screen.getByLabelText("Choose connection...");
    fireEvent.keyDown(chooser, { key: "ArrowDown" });
    fireEvent.change(chooser, { target: { value: "a" } });
    expect(PaneStore.getState().panes["pane-2"].connectionId).toBeNull();
    await userEvent.click(connect);
    expect(PaneStore.getState().panes["pane-2"]).toMatchObject({ connectionId: "a", connecting: true });

    render(<PaneFrame paneId="pane-3" />);
    await userEvent.selectOptions(screen.getAllByLabelText("Choose connection...").at(-1)!, "bb");
    expect(PaneStore.getState().panes["pane-3"]).toMatchObject({ connectionId: "bb", connecting: true });
  });
});

describe("PaneFrame's header", () => {
  beforeEach(() => PaneStore.setState({ panes: fresh(), activePaneId: "pane-0" }));

  it("shows the user only where the connection has one", () => {
    VaultStore.setState({ connections: [{ ...conn("a", "lab"), protocol: "telnet", username: "" }, conn("bb", "edge")] });
    PaneStore.getState().connect("pane-0", "a");
    PaneStore.getState().connect("pane-1", "bb");
    const { container } = render(
      <>
        <PaneFrame paneId="pane-0" />
        <PaneFrame paneId="pane-1" />
      </>,
    );
    const headers = container.querySelectorAll("header");
    expect(headers[0].textContent).toContain("10.0.0.1");
    expect(headers[0].textContent).not.toContain("@");
    expect(headers[1].textContent).toContain("admin@10.0.0.2");
  });

  it("a serial pane leads with the device's own name, the whole path in the tooltip", () => {
    const path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    PaneStore.getState().openSerial("pane-2", path, 9600);
    render(<PaneFrame paneId="pane-2" />);
    const device = screen.getByTestId("serial-device");
    expect(device.textContent).toBe("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 @ 9600");
    expect(device).toHaveAttribute("title", `${path} @ 9600`);
    expect(screen.getByTitle(path).textContent).toBe(path);
  });
});

describe("PaneFrame's keyboard and ended sessions", () => {
  beforeEach(() => {
    VaultStore.setState({ connections: [conn("a", "core")] });
    PaneStore.setState({ panes: fresh(), activePaneId: "pane-0", layout: "double" });
  });

  it("a click on the header makes the pane active and gives its terminal the keys", async () => {
    const { registerPaneFocus } = await import("./paneFocus");
    const focused: string[] = [];
    const drop = [registerPaneFocus("pane-0", () => focused.push("pane-0")), registerPaneFocus("pane-1", () => focused.push("pane-1"))];
    PaneStore.setState({ panes: { ...fresh(), "pane-1": { ...freshPane(), connectionId: "a", connected: true } } });
    render(<PaneFrame paneId="pane-1" />);
    await userEvent.click(screen.getByText(/^PANE-1 — /));
    expect(PaneStore.getState().activePaneId).toBe("pane-1");
    expect(focused).toEqual(["pane-1"]);
    drop.forEach((d) => d());
  });

  it("an ended pane says why in the page's language and connects again only when asked", async () => {
    const ended = { ...freshPane(1), connectionId: "a", ended: "device" };
    PaneStore.setState({ panes: { ...fresh(), "pane-0": ended } });
    render(<PaneFrame paneId="pane-0" />);
    const note = screen.getByRole("status");
    expect(note).toHaveTextContent("Session ended: closed by the device. Press Enter or Reconnect to connect again.");
    expect(PaneStore.getState().panes["pane-0"]).toMatchObject({ connectionId: "a", connecting: false, reconnectEpoch: 1 });
    await userEvent.click(screen.getByRole("button", { name: "Reconnect" }));
    expect(PaneStore.getState().panes["pane-0"]).toMatchObject({ connectionId: "a", connecting: true, ended: null, reconnectEpoch: 2 });
  });

  it("Clear empties an ended pane back to the choice", async () => {
    PaneStore.setState({ panes: { ...fresh(), "pane-0": { ...freshPane(1), connectionId: "a", ended: "user" } } });
    render(<PaneFrame paneId="pane-0" />);
    await userEvent.click(screen.getByRole("button", { name: "Clear pane" }));
    expect(PaneStore.getState().panes["pane-0"]).toMatchObject({ connectionId: null, ended: null });
    expect(screen.getByLabelText("Choose connection...")).toBeInTheDocument();
  });
});

describe("PaneFrame's name for screen readers", () => {
  it.each([
    ["en", "Pane 2 (PANE-1)"],
    ["fr", "Volet 2 (PANE-1)"],
    ["zh", "窗格 2（PANE-1）"],
  ])("is in the page's language (%s)", async (language, name) => {
    const i18n = (await import("i18next")).default;
    PaneStore.setState({ panes: fresh(), activePaneId: "pane-0" });
    await i18n.changeLanguage(language);
    const { unmount } = render(<PaneFrame paneId="pane-1" />);
    try {
      expect(screen.getByRole("region", { name })).toBeInTheDocument();
    } finally {
      unmount();
      await i18n.changeLanguage("en");
    }
  });
});
