import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { FOCUS_MARK } from "../kit";
import { answerable } from "../kit/testAnswers";
import { installFakeBridge } from "../testing/fakeBridge";
import { PaneStore, freshPane } from "../features/terminal/panes";
import { VaultStore, type ConnectionSummary } from "../features/terminal/vaultStore";
import { HealthStore, MIN_RUN_MS } from "../features/health/store";
import { ModeStore } from "../lib/stores/mode";
import { SpeedTestStore } from "../lib/speed/store";
import { HealthPage } from "./health/HealthPage";
import { BackupsTab } from "./terminal/BackupsTab";
import { ConnectionList } from "./terminal/ConnectionList";
import { PaneFrame } from "./terminal/PaneFrame";

// The terminal widget needs a real browser; here only the notice beside it counts.
vi.mock("./terminal/TerminalPane", () => ({ TerminalPane: () => null }));

initI18n();

const vault = VaultStore.getState();
const panes = PaneStore.getState();
const health = HealthStore.getState();
const speed = SpeedTestStore.getState();
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  VaultStore.setState(vault, true);
  PaneStore.setState(panes, true);
  HealthStore.setState(health, true);
  SpeedTestStore.setState(speed, true);
  delete window.__VEXTORIN__;
});

const conn = (name: string, protocol = "telnet"): ConnectionSummary => ({
  id: name,
  name,
  protocol,
  host: "127.0.0.1",
  port: 23,
  username: "u",
  authKind: "password",
  hasSecret: true,
  updatedAt: 1,
});

/** The focus is on `el`, drawn as keyboard focus. */
function focusedAndDrawn(el: HTMLElement) {
  expect(el).toHaveFocus();
  expect(el).toHaveAttribute(FOCUS_MARK);
}

describe("a deleted connection hands the focus to its neighbour", () => {
  it.each<[string, string[], string, string]>([
    ["the next row", ["lab", "edge", "core"], "edge", "core"],
    ["the row before, after the last", ["lab", "edge", "core"], "core", "edge"],
    ["New connection, after the only one", ["lab"], "lab", "New connection"],
  ])("%s", async (_, names, gone, expected) => {
    VaultStore.setState({
      connections: names.map((n) => conn(n)),
      deleteConnection: async (id: string) => VaultStore.setState((s) => ({ connections: s.connections.filter((c) => c.id !== id) })),
    });
    render(<ConnectionList onNew={() => {}} onEdit={() => {}} onKeygen={() => {}} onBeam={() => {}} />);
    const row = screen.getByText(gone).closest("li")!;
    await userEvent.click(within(row).getByRole("button", { name: "Delete" }));
    await userEvent.click(await answerable(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" })));
    const want = () =>
      expected === "New connection"
        ? screen.getByRole("button", { name: /New connection/ })
        : screen.getByText(expected).closest("button")!;
    await waitFor(() => expect(want()).toHaveFocus());
    focusedAndDrawn(want());
    expect(screen.getByRole("button", { name: /Lock/ })).not.toHaveFocus();
  });
});

describe("a backup that ends or fails leaves the focus where Enter started it, drawn", () => {
  it.each<[string, string, (answer: (v: unknown) => void, fail: (e: unknown) => void) => void, string]>([
    ["the button, after a backup", "button", (answer) => answer("hostname r1"), "list_backups"],
    ["the button, after a slow failure", "button", (_, fail) => fail("Authentication failed"), "Authentication failed"],
    ["the command field, after a failure", "field", (_, fail) => fail("Authentication failed"), "Authentication failed"],
  ])("%s", async (_, from, end, after) => {
    let answer: (v: unknown) => void = () => {};
    let fail: (e: unknown) => void = () => {};
    const fake = installFakeBridge((cmd) => {
      if (cmd === "run_ssh_backup")
        return new Promise((resolve, reject) => {
          answer = resolve;
          fail = reject;
        });
      return cmd === "list_backups" ? [] : null;
    });
    VaultStore.setState({ connections: [conn("r1", "ssh")] });
    render(<BackupsTab />);
    const start = from === "button" ? screen.getByRole("button", { name: "Backup Now" }) : screen.getByLabelText("Backup CLI Command");
    act(() => start.focus());
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(fake.calls.some((c) => c.cmd === "run_ssh_backup")).toBe(true));
    expect(start).toHaveFocus();
    // a second Enter while it runs starts nothing
    await userEvent.keyboard("{Enter}");
    expect(fake.calls.filter((c) => c.cmd === "run_ssh_backup")).toHaveLength(1);
    await act(async () => end(answer, fail));
    if (after === "list_backups") await waitFor(() => expect(fake.calls.filter((c) => c.cmd === after)).toHaveLength(2));
    else await screen.findByText(after);
    focusedAndDrawn(start);
    // and the keyboard goes on from there
    await userEvent.tab({ shift: true });
    expect(document.activeElement).not.toBe(document.body);
    expect(document.activeElement).not.toBe(start);
  });
});

describe("a health check that ends leaves the focus on Rescan, drawn", () => {
  it.each([
    ["Scan", "Scan"],
    ["Run again", "Run again"],
  ])("started by %s", async (_, label) => {
    vi.useFakeTimers();
    ModeStore.setState({ mode: "pro" });
    // a check that finds the Internet runs the speed test: never here
    SpeedTestStore.setState({ run: vi.fn(), cancel: vi.fn() });
    render(
      <MemoryRouter>
        <HealthPage />
      </MemoryRouter>,
    );
    if (label === "Run again") {
      fireEvent.click(screen.getByRole("button", { name: "Scan" }));
      await act(() => vi.advanceTimersByTimeAsync(MIN_RUN_MS));
    }
    const start = screen.getByRole("button", { name: label });
    act(() => start.focus());
    fireEvent.click(start, { detail: 0 });
    expect(HealthStore.getState().phase).toBe("scanning");
    await act(() => vi.advanceTimersByTimeAsync(MIN_RUN_MS));
    expect(HealthStore.getState().phase).toBe("done");
    focusedAndDrawn(screen.getByRole("button", { name: "Rescan" }));
  });
});

describe("the changed host key's notice", () => {
  it("takes the focus on Clear pane, and after it the pane's choice of a connection has it", async () => {
    VaultStore.setState({ connections: [conn("lab")] });
    PaneStore.setState({
      activePaneId: "pane-0",
      panes: { ...panes.panes, "pane-0": { ...freshPane(), connectionId: "lab" } },
    });
    render(<PaneFrame paneId="pane-0" />);
    act(() =>
      PaneStore.setState((s) => ({
        panes: {
          ...s.panes,
          "pane-0": { ...s.panes["pane-0"], hostKeyChange: { host: "lab", expected: "SHA256:old", got: "SHA256:new" } },
        },
      })),
    );
    focusedAndDrawn(screen.getByRole("button", { name: "Clear pane" }));
    await userEvent.keyboard("{Enter}");
    expect(PaneStore.getState().panes["pane-0"].hostKeyChange).toBeNull();
    await waitFor(() => focusedAndDrawn(screen.getByLabelText("Choose connection...")));
  });
});
