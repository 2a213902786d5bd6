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

  it("connects on the Connect button, which waits for a choice", async () => {
    render(<PaneFrame paneId="pane-2" />);
    const connect = screen.getByRole("button", { name: "Connect" });
    expect(connect).toBeDisabled();
    await userEvent.selectOptions(screen.getByLabelText("Choose connection..."), "a");
    expect(PaneStore.getState().panes["pane-2"].connectionId).toBeNull();
    await userEvent.click(connect);
    expect(PaneStore.getState().panes["pane-2"]).toMatchObject({ connectionId: "a", connecting: true });
  });
});
