import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { FOCUS_MARK } from "../../kit";
import { ANSWER_WAIT_MS } from "../../kit/answerGuard";
import { press } from "../../kit/testAnswers";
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

// A press of the pointer, as a person clicks: the browser leaves the focus it then places undrawn.
function tap(el: HTMLElement) {
  fireEvent.pointerDown(el);
  fireEvent.mouseDown(el);
  fireEvent.mouseUp(el);
  fireEvent.click(el, { detail: 1 });
}

const list = <ConnectionList onNew={() => {}} onEdit={() => {}} onKeygen={() => {}} onBeam={() => {}} />;

// Every question the terminal page asks: how it comes up, its answers (the safe one first) and what each does.
interface Question {
  name: string;
  view: ReactElement;
  ask: () => void;
  answers: { label: string; done: () => boolean }[];
}

const deleted = vi.fn(async () => {});
const forgotten = vi.fn(async () => {});

const questions: Question[] = [
  {
    name: "replace the live session",
    view: list,
    ask: () => tap(screen.getByText("edge")),
    answers: [
      { label: "Cancel", done: () => screen.queryByRole("dialog") === null },
      { label: "End it and connect", done: () => PaneStore.getState().panes["pane-0"].connectionId === "b" },
    ],
  },
  {
    name: "delete a saved connection",
    view: list,
    ask: () => tap(screen.getAllByRole("button", { name: "Delete" })[1]),
    answers: [
      { label: "Cancel", done: () => screen.queryByRole("dialog") === null },
      { label: "Delete", done: () => deleted.mock.calls.length > 0 },
    ],
  },
  {
    name: "forget a changed host key",
    view: <HostKeyNotice paneId="pane-0" />,
    ask: () => tap(screen.getByRole("button", { name: "Forget stored key…" })),
    answers: [
      { label: "Cancel", done: () => screen.queryByRole("dialog") === null },
      { label: "Forget key", done: () => forgotten.mock.calls.length > 0 },
    ],
  },
];

// The page's monotonic clock, moved by hand: a person's typing is keys some 30 ms apart.
const at = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const answer = (label: string) => within(screen.getByRole("dialog")).getByRole("button", { name: label });

describe.each(questions)("the question to $name", ({ view, ask, answers }) => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance", "requestAnimationFrame"] });
    deleted.mockClear();
    forgotten.mockClear();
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

  // What reaches the live terminal behind the question: every key event, by type.
  const open = () => {
    render(
      <>
        <textarea aria-label="live terminal" />
        {view}
      </>,
    );
    const terminal = screen.getByLabelText<HTMLTextAreaElement>("live terminal");
    const reached: string[] = [];
    for (const type of ["keydown", "keypress", "keyup"])
      terminal.addEventListener(type, (e) => reached.push(`${type}:${(e as KeyboardEvent).key}`));
    act(() => terminal.focus());
    act(ask);
    return { terminal, reached };
  };

  it("takes the focus on its safe answer, always available; the other unavailable until the wait is over, then by itself", () => {
    open();
    expect(document.activeElement).toBe(answer(answers[0].label));
    expect(answer(answers[0].label)).not.toHaveAttribute("aria-disabled");
    expect(answer(answers[1].label)).toHaveAttribute("aria-disabled", "true");
    at(ANSWER_WAIT_MS);
    for (const a of answers) expect(answer(a.label)).not.toHaveAttribute("aria-disabled");
  });

  it("opened by a pointer press, the answer holding the focus is drawn as it shows and after every Tab", () => {
    open();
    const drawn = () => [...document.querySelectorAll(`[${FOCUS_MARK}]`)];
    expect(drawn()).toEqual([answer(answers[0].label)]);
    for (let i = 0; i < 3; i++) {
      press("Tab");
      expect(drawn()).toEqual([document.activeElement]);
    }
    expect(document.activeElement).toBe(answer(answers[1].label));
  });

  it("Escape gives the safe answer at once, in the first moments", async () => {
    const { reached } = open();
    at(50);
    press("Escape");
    await act(async () => {});
    expect(answers[0].done()).toBe(true);
    expect(answers[1].done()).toBe(false);
    expect(reached).toEqual([]);
  });

  // The press that asked began a burst: typing on from it answers nothing, past the wait too, until it pauses.
  it.each(["Enter", " "])(
    "%s, typed as text on from the press that asked, answers nothing until the typing pauses for the wait",
    async (key) => {
      const { reached } = open();
      for (const t of [100, 100, 100, 100, 100]) {
        at(t);
        press(key);
      }
      expect(screen.getByRole("dialog")).toBeInTheDocument();
      expect(answers.some((a) => a.done())).toBe(false);
      at(ANSWER_WAIT_MS);
      press(key);
      await act(async () => {});
      expect(answers[0].done()).toBe(true);
      expect(answers[1].done()).toBe(false);
      expect(reached).toEqual([]);
    },
  );

  // The second press of the double-click that asked lands beside the question, on its dimmed surround.
  it("the second press of a double-click beside it goes on with the burst: the typing after it answers nothing until it pauses", async () => {
    const { reached } = open();
    at(120);
    const beside = screen.getByRole("dialog").parentElement!;
    fireEvent.pointerDown(beside);
    fireEvent.mouseDown(beside);
    fireEvent.mouseUp(beside);
    fireEvent.click(beside, { detail: 2 });
    // from 420 ms after the first press on: past the wait as counted from it
    at(300);
    for (const key of ["l", "s", " ", "-", "l", "Enter"]) {
      press(key);
      at(30);
    }
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(answers.some((a) => a.done())).toBe(false);
    at(ANSWER_WAIT_MS);
    press(" ");
    await act(async () => {});
    expect(answers[0].done()).toBe(true);
    expect(answers[1].done()).toBe(false);
    expect(reached).toEqual([]);
  });

  it("Tab and Shift+Tab move at once; after the wait Enter gives the answer under the focus, and only it", async () => {
    const { reached } = open();
    at(50);
    press("Tab");
    expect(document.activeElement).toBe(answer(answers[1].label));
    at(50);
    press("Shift", { hold: true });
    press("Tab", { shift: true });
    press("Shift");
    expect(document.activeElement).toBe(answer(answers[0].label));
    press("Tab");
    at(ANSWER_WAIT_MS);
    press("Enter");
    await act(async () => {});
    expect(answers[1].done()).toBe(true);
    expect(reached).toEqual([]);
  });

  it("a key held down from before it showed answers nothing, its repeats neither", async () => {
    render(<>{view}</>);
    // the key that asked is still down as the question shows
    press("Enter", { hold: true });
    act(ask);
    at(ANSWER_WAIT_MS + 100);
    for (let i = 0; i < 3; i++) press("Enter", { up: i === 2 });
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    press("Enter");
    await act(async () => {});
    expect(answers[0].done()).toBe(true);
  });

  it("Escape's keypress and release after it answered reach nothing: the terminal that gets the focus back neither", async () => {
    const { terminal, reached } = open();
    at(ANSWER_WAIT_MS);
    fireEvent.keyDown(document.activeElement!, { key: "Escape", code: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(terminal);
    // WebKit sends Escape a keypress after its keydown: it goes where the focus now is
    expect(fireEvent.keyPress(terminal, { key: "Escape", code: "Escape", charCode: 27 })).toBe(false);
    expect(fireEvent.keyUp(terminal, { key: "Escape", code: "Escape" })).toBe(false);
    expect(reached).toEqual([]);
    // the next key typed is the terminal's, whole
    fireEvent.keyDown(terminal, { key: "a", code: "KeyA" });
    expect(reached).toEqual(["keydown:a"]);
  });

  it.each(answers.map((a, i) => ({ ...a, safe: i === 0 })))(
    "a click on $label: never the second of a double-click; at once when it is the safe answer, else not in the first moments",
    async ({ label, done, safe }) => {
      open();
      at(150);
      fireEvent.click(answer(label), { detail: 2 });
      expect(done()).toBe(false);
      fireEvent.click(answer(label), { detail: 1 });
      await act(async () => {});
      expect(done()).toBe(safe);
      if (safe) return;
      at(ANSWER_WAIT_MS);
      fireEvent.click(answer(label), { detail: 2 });
      expect(done()).toBe(false);
      fireEvent.click(answer(label), { detail: 1 });
      await act(async () => {});
      expect(done()).toBe(true);
    },
  );
});

describe("the replace question over a live terminal", () => {
  afterEach(() => vi.useRealTimers());

  it("takes the keys from the terminal behind it, which gets none of them", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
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
    for (const key of "mark > file") {
      at(30);
      press(key);
    }
    at(30);
    press("Enter");
    expect(terminal.value).toBe("");
    expect(dialog.isConnected).toBe(true);
    expect(PaneStore.getState().panes["pane-0"].connectionId).toBe("a");
  });

  it("names a serial session by its port and speed", () => {
    VaultStore.setState({ connections: [conn("a", "lab"), conn("b", "edge")] });
    PaneStore.setState({
      layout: "single",
      activePaneId: "pane-0",
      panes: {
        ...PaneStore.getState().panes,
        "pane-0": {
          ...freshPane(),
          connected: true,
          serial: { protocol: "serial", name: "/dev/ttyUSB0 @ 9600", path: "/dev/ttyUSB0", baud: 9600 },
        },
      },
    });
    render(list);
    act(() => fireEvent.click(screen.getByText("edge"), { detail: 1 }));
    expect(screen.getByRole("dialog")).toHaveTextContent(
      "PANE-0 holds a live session to /dev/ttyUSB0 @ 9600. Connecting it to edge ends that session.",
    );
  });
});
