import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { PaneStore, freshPane } from "../../features/terminal/panes";
import { VaultStore } from "../../features/terminal/vaultStore";
import { ConnectionList } from "./ConnectionList";
import { HostKeyNotice } from "./HostKeyNotice";

initI18n();

const conn = (id: string, name: string) => ({
  id,
  name,
  protocol: "telnet",
  host: "127.0.0.1",
  port: 23,
  username: "",
  authKind: "password",
  hasSecret: false,
  updatedAt: 1,
});

const list = <ConnectionList onNew={() => {}} onEdit={() => {}} onKeygen={() => {}} onBeam={() => {}} />;

// Every question the terminal page asks: how it comes up, its answers and what each answer does.
interface Question {
  name: string;
  view: ReactElement;
  ask: () => void;
  answers: { label: string; done: () => boolean }[];
}

const deleted = vi.fn();
const forgotten = vi.fn();

const questions: Question[] = [
  {
    name: "replace the live session",
    view: list,
    ask: () => fireEvent.click(screen.getByText("edge"), { detail: 1 }),
    answers: [
      { label: "End it and connect", done: () => PaneStore.getState().panes["pane-0"].connectionId === "b" },
      { label: "Cancel", done: () => screen.queryByRole("dialog") === null },
    ],
  },
  {
    name: "delete a saved connection",
    view: list,
    ask: () => fireEvent.click(screen.getAllByRole("button", { name: "Delete" })[1], { detail: 1 }),
    answers: [{ label: "Delete?", done: () => deleted.mock.calls.length > 0 }],
  },
  {
    name: "forget a changed host key",
    view: <HostKeyNotice paneId="pane-0" />,
    ask: () => fireEvent.click(screen.getByRole("button", { name: "Forget stored key…" }), { detail: 1 }),
    answers: [
      { label: "Forget key", done: () => forgotten.mock.calls.length > 0 },
      { label: "Cancel", done: () => screen.queryByRole("button", { name: "Forget key" }) === null },
    ],
  },
];

// The page's clock, moved by hand: a person's typing is keys some 30 ms apart.
let now = 1_000_000;
const at = (ms: number) => vi.setSystemTime((now += ms));

describe.each(questions)("the question to $name", ({ view, ask, answers }) => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    at(10_000);
    deleted.mockReset();
    forgotten.mockReset();
    VaultStore.setState({
      connections: [conn("a", "lab"), conn("b", "edge")],
      deleteConnection: deleted as never,
    });
    PaneStore.setState({
      layout: "single",
      activePaneId: "pane-0",
      panes: {
        ...PaneStore.getState().panes,
        "pane-0": {
          ...freshPane(),
          connectionId: "a",
          connected: true,
          hostKeyChange: { host: "lab", expected: "SHA256:old", got: "SHA256:new" },
        },
      },
      forgetHostKey: forgotten as never,
    });
  });
  afterEach(() => vi.useRealTimers());

  const open = () => {
    render(
      <>
        <textarea aria-label="live terminal" />
        {view}
      </>,
    );
    const terminal = screen.getByLabelText<HTMLTextAreaElement>("live terminal");
    act(() => terminal.focus());
    act(ask);
    return terminal;
  };

  it.each(answers)("the second click of the double-click that asked does not answer $label", ({ label, done }) => {
    open();
    at(120);
    fireEvent.click(screen.getByRole("button", { name: label }), { detail: 2 });
    expect(done()).toBe(false);
  });

  it.each(answers)("Space and Enter typed as text do not answer $label, and no key reaches the session", async ({ label, done }) => {
    const terminal = open();
    const user = userEvent.setup();
    const answer = screen.getByRole("button", { name: label });
    act(() => answer.focus());
    for (const key of ["e", "c", "h", "o", " ", "m", "a", "r", "k", "{Enter}"]) {
      at(30);
      await user.keyboard(key);
    }
    expect(done()).toBe(false);
    expect(terminal.value).toBe("");
  });

  it.each(answers)("a deliberate click or a key after a pause answers $label", async ({ label, done }) => {
    open();
    const user = userEvent.setup();
    at(700);
    act(() => screen.getByRole("button", { name: label }).focus());
    await user.keyboard("{Enter}");
    await act(async () => {});
    expect(done()).toBe(true);
  });

  it("a plain click answers at once", async () => {
    open();
    at(150);
    fireEvent.click(screen.getByRole("button", { name: answers[0].label }), { detail: 1 });
    await act(async () => {});
    expect(answers[0].done()).toBe(true);
  });
});

describe("the replace question over a live terminal", () => {
  afterEach(() => vi.useRealTimers());

  it("takes the keys from the terminal behind it, which gets none of them", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    at(10_000);
    VaultStore.setState({ connections: [conn("a", "lab"), conn("b", "edge")] });
    PaneStore.setState({
      layout: "single",
      activePaneId: "pane-0",
      panes: { ...PaneStore.getState().panes, "pane-0": { ...freshPane(), connectionId: "a", connected: true } },
    });
    render(
      <>
        <textarea aria-label="live terminal" />
        {list}
      </>,
    );
    const terminal = screen.getByLabelText<HTMLTextAreaElement>("live terminal");
    terminal.focus();
    act(() => fireEvent.click(screen.getByText("edge"), { detail: 1 }));
    const dialog = screen.getByRole("dialog");
    expect(dialog.contains(document.activeElement)).toBe(true);
    // the focus somehow back behind the question: keys still go nowhere but the question
    act(() => terminal.focus());
    const user = userEvent.setup();
    for (const key of "mark > file") {
      at(30);
      await user.keyboard(key === " " ? " " : key);
    }
    at(30);
    await user.keyboard("{Enter}");
    expect(terminal.value).toBe("");
    expect(dialog.isConnected).toBe(true);
    expect(PaneStore.getState().panes["pane-0"].connectionId).toBe("a");
  });
});
