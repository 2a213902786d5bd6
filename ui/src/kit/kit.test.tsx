import { act, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import {
  Button,
  classNames,
  CopyButton,
  Dialog,
  EmptyState,
  Tab,
  TabbedPage,
  TabList,
  TabPanel,
  Tabs,
  useElementWidth,
  useKept,
  useRun,
} from ".";

initI18n();

describe("Button", () => {
  it("with loading shows the spinner and its content and ignores presses", async () => {
    const onClick = vi.fn();
    render(
      <Button loading onClick={onClick}>
        Save
      </Button>,
    );
    const btn = screen.getByRole("button", { name: "Save" });
    expect(screen.getByTestId("button-spinner")).toBeInTheDocument();
    // unavailable, yet it keeps the focus its work may end or fail under
    expect(btn).toHaveAttribute("aria-disabled", "true");
    await userEvent.click(btn);
    btn.focus();
    await userEvent.keyboard("{Enter}");
    expect(onClick).not.toHaveBeenCalled();
    expect(btn).toHaveFocus();
  });

  it("is a plain button by default so it never submits a form", () => {
    render(<Button>Go</Button>);
    expect(screen.getByRole("button", { name: "Go" })).toHaveAttribute("type", "button");
  });
});

function FourTabs({ onChange }: { onChange?: (v: string) => void }) {
  return (
    <Tabs defaultValue="a" onValueChange={onChange}>
      <TabList>
        {["a", "b", "c", "d"].map((v) => (
          <Tab key={v} value={v}>
            Tab {v}
          </Tab>
        ))}
      </TabList>
      {["a", "b", "c", "d"].map((v) => (
        <TabPanel key={v} value={v}>
          <label>
            Field {v}
            <input />
          </label>
        </TabPanel>
      ))}
    </Tabs>
  );
}

describe("Tabs", () => {
  it("wraps around with arrows and jumps with Home and End, moving focus and selection", async () => {
    const onChange = vi.fn();
    render(<FourTabs onChange={onChange} />);
    const tab = (v: string) => screen.getByRole("tab", { name: `Tab ${v}` });
    tab("a").focus();
    const cases: Array<[string, string]> = [
      ["{ArrowLeft}", "d"],
      ["{ArrowRight}", "a"],
      ["{ArrowRight}", "b"],
      ["{End}", "d"],
      ["{Home}", "a"],
    ];
    for (const [key, expected] of cases) {
      await userEvent.keyboard(key);
      expect(tab(expected)).toHaveFocus();
      expect(tab(expected)).toHaveAttribute("aria-selected", "true");
    }
    expect(onChange.mock.calls.map((c) => c[0])).toEqual(["d", "a", "b", "d", "a"]);
    await userEvent.keyboard("x");
    expect(tab("a")).toHaveFocus();
  });

  it("only the selected tab is reachable with the Tab key", () => {
    render(<FourTabs />);
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((t) => t.tabIndex)).toEqual([0, -1, -1, -1]);
  });

  it("creates a panel only once selected and keeps its inputs after switching away", async () => {
    render(<FourTabs />);
    expect(screen.queryByLabelText("Field b")).toBeNull();
    await userEvent.click(screen.getByRole("tab", { name: "Tab b" }));
    await userEvent.type(screen.getByLabelText("Field b"), "kept");
    await userEvent.click(screen.getByRole("tab", { name: "Tab c" }));
    const hidden = screen.getByLabelText("Field b", { selector: "input" }) as HTMLInputElement;
    expect(hidden.closest('[role="tabpanel"]')).toHaveAttribute("hidden");
    await userEvent.click(screen.getByRole("tab", { name: "Tab b" }));
    expect(screen.getByLabelText("Field b")).toHaveValue("kept");
  });

  it("controlled: follows the caller's value and reports selections", async () => {
    function Controlled() {
      const [v, setV] = useState("x");
      return (
        <Tabs value={v} onValueChange={setV}>
          <TabList>
            <Tab value="x">X</Tab>
            <Tab value="y">Y</Tab>
          </TabList>
          <TabPanel value="y">panel y</TabPanel>
        </Tabs>
      );
    }
    render(<Controlled />);
    await userEvent.click(screen.getByRole("tab", { name: "Y" }));
    expect(screen.getByText("panel y")).toBeVisible();
  });

  it("outside <Tabs> fails with the documented message", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Tab value="a">A</Tab>)).toThrow("Tabs components must be used within <Tabs>");
    expect(() => render(<TabPanel value="a">A</TabPanel>)).toThrow("Tabs components must be used within <Tabs>");
  });
});

describe("TabbedPage", () => {
  it("makes a tab and a panel per row, opens on the first row and switches on a press", async () => {
    const Icon = (p: { "aria-hidden"?: boolean | "true" | "false" }) => <svg data-testid="icon" {...p} />;
    render(
      <TabbedPage
        tabs={[
          { value: "a", label: "Alpha", icon: Icon, content: <p>alpha body</p> },
          { value: "b", label: "Beta", content: <p>beta body</p>, panelClassName: "extra" },
        ]}
        panelClassName="pt-5"
      />,
    );
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Alpha", "Beta"]);
    expect(screen.getByRole("tab", { name: "Alpha" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByTestId("icon")).toHaveAttribute("aria-hidden", "true");
    expect(screen.getByRole("tabpanel")).toHaveTextContent("alpha body");
    expect(screen.queryByText("beta body")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("tab", { name: "Beta" }));
    const shown = screen.getByRole("tabpanel");
    expect(shown).toHaveTextContent("beta body");
    expect(shown).toHaveClass("pt-5", "extra");
  });
});

describe("Dialog", () => {
  function Host({ onClose }: { onClose?: () => void }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button onClick={() => setOpen(true)}>Open</button>
        {open && (
          <Dialog layer="dialog" aria-label="Pick" onClose={onClose ?? (() => setOpen(false))}>
            <button>First</button>
            <div hidden>
              <button>Hidden</button>
            </div>
            <input aria-label="Last" />
          </Dialog>
        )}
      </>
    );
  }

  it("takes focus, keeps Tab inside both ways and skips hidden parts", async () => {
    render(<Host />);
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(screen.getByRole("dialog", { name: "Pick" })).toHaveAttribute("aria-modal", "true");
    expect(screen.getByRole("button", { name: "First" })).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByLabelText("Last")).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "First" })).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(screen.getByLabelText("Last")).toHaveFocus();
  });

  it("closes on Escape and gives focus back to what opened it", async () => {
    render(<Host />);
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Open" })).toHaveFocus();
  });

  it("keeps the focus when the control holding it goes away, so Escape still closes it", async () => {
    function Steps({ onClose }: { onClose: () => void }) {
      const [done, setDone] = useState(false);
      return (
        <Dialog layer="dialog" aria-label="Steps" onClose={onClose}>
          {done ? <p>Done</p> : <button onClick={() => setDone(true)}>Go</button>}
        </Dialog>
      );
    }
    const onClose = vi.fn();
    render(<Steps onClose={onClose} />);
    await userEvent.click(screen.getByRole("button", { name: "Go" }));
    await waitFor(() => expect(screen.getByRole("dialog", { name: "Steps" })).toHaveFocus());
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("without onClose Escape leaves it open", async () => {
    render(
      <Dialog layer="updatePrompt" aria-label="Busy">
        <button>Wait</button>
      </Dialog>,
    );
    await userEvent.keyboard("{Escape}");
    expect(screen.getByRole("dialog", { name: "Busy" })).toBeInTheDocument();
  });
});

describe("EmptyState", () => {
  it("without icon or description shows only the title and action", () => {
    const { container } = render(<EmptyState title="Nothing yet" action={<button>Scan</button>} />);
    expect(screen.getByRole("heading", { name: "Nothing yet" })).toBeInTheDocument();
    expect(screen.queryByTestId("empty-icon")).toBeNull();
    expect(container.querySelectorAll("p")).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Scan" })).toBeInTheDocument();
  });
});

describe("classNames", () => {
  it.each([
    [["size-4", "size-6"], "size-6"],
    [["h-4 w-4", ["h-6", false, null, ""]], "w-4 h-6"],
    [["px-2", undefined, "text-primary", ["px-5"]], "text-primary px-5"],
    [["text-sm", "text-destructive"], "text-sm text-destructive"],
  ])("%j -> %s", (input, out) => {
    expect(classNames(...(input as never[]))).toBe(out);
  });
});

describe("Button tooltip", () => {
  it("shows the title on hover and goes with its button", () => {
    const { rerender } = render(<Button title="Switch to Advanced view">Advanced</Button>);
    const btn = screen.getByRole("button", { name: "Advanced" });
    expect(btn).not.toHaveAttribute("title");
    expect(btn).toHaveAccessibleDescription("Switch to Advanced view");
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.pointerEnter(btn);
    expect(screen.getByRole("tooltip")).toHaveTextContent("Switch to Advanced view");
    fireEvent.pointerLeave(btn);
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.pointerEnter(btn);
    // The pointer has not moved, but the button is gone: so is its tooltip.
    rerender(<span>Simple</span>);
    expect(screen.queryByRole("tooltip")).toBeNull();
  });
});

describe("Button tooltip placement", () => {
  // A window of 1024x600; the tooltip 180x24 as laid out.
  afterEach(() => vi.restoreAllMocks());
  it.each([
    ["in the middle: centred under its button", { left: 500, top: 10, width: 32, height: 32 }, { left: 426, top: 48 }],
    ["at the right edge: moved in, whole", { left: 984, top: 10, width: 32, height: 32 }, { left: 1024 - 8 - 180, top: 48 }],
    ["at the left edge: moved in, whole", { left: 0, top: 10, width: 32, height: 32 }, { left: 8, top: 48 }],
    ["at the bottom: above its button", { left: 500, top: 560, width: 32, height: 32 }, { left: 426, top: 560 - 6 - 24 }],
  ])("%s", (_, rect, want) => {
    vi.spyOn(document.documentElement, "clientWidth", "get").mockReturnValue(1024);
    vi.spyOn(document.documentElement, "clientHeight", "get").mockReturnValue(600);
    vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(180);
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(24);
    render(<Button title="Zum dunklen Design wechseln">D</Button>);
    const btn = screen.getByRole("button", { name: "D" });
    vi.spyOn(btn, "getBoundingClientRect").mockReturnValue({
      ...rect,
      right: rect.left + rect.width,
      bottom: rect.top + rect.height,
      x: rect.left,
      y: rect.top,
      toJSON: () => ({}),
    });
    fireEvent.pointerEnter(btn);
    const tip = screen.getByRole("tooltip");
    // As wide as its words, not as the room left of its anchor.
    expect(tip).toHaveClass("w-max");
    expect(tip.style.left).toBe(`${want.left}px`);
    expect(tip.style.top).toBe(`${want.top}px`);
    expect(tip.style.visibility).toBe("");
  });
});

describe("CopyButton", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("writes its value and shows the check for 1.2 s", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    render(<CopyButton value="10.0.0.1" />);
    const btn = screen.getByRole("button", { name: "Copy to clipboard" });
    expect(btn).toHaveAttribute("title", "Copy");
    await act(async () => fireEvent.click(btn));
    expect(writeText).toHaveBeenCalledWith("10.0.0.1");
    expect(screen.getByTestId("copy-done")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1100));
    expect(screen.getByTestId("copy-done")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByTestId("copy-done")).toBeNull();
  });

  it("ignores a refused write", async () => {
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: vi.fn().mockRejectedValue(new Error("no")) } });
    render(<CopyButton value="x" />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy to clipboard" })));
    expect(screen.queryByTestId("copy-done")).toBeNull();
  });
});

describe("useElementWidth", () => {
  it("reads the width on mount, follows resizes and stops observing on unmount", () => {
    let callback: ResizeObserverCallback = () => {};
    const disconnect = vi.fn();
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(cb: ResizeObserverCallback) {
          callback = cb;
        }
        observe() {}
        disconnect = disconnect;
      },
    );
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(320);
    function Probe() {
      const [ref, width] = useElementWidth();
      return <div ref={ref}>width {width}</div>;
    }
    const { unmount } = render(<Probe />);
    expect(screen.getByText("width 320")).toBeInTheDocument();
    act(() => callback([{ contentRect: { width: 512 } } as ResizeObserverEntry], {} as ResizeObserver));
    expect(screen.getByText("width 512")).toBeInTheDocument();
    unmount();
    expect(disconnect).toHaveBeenCalled();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
});

describe("useRun", () => {
  it("keeps the last result while a call runs, and a failure replaces it with the described error", async () => {
    const { result } = renderHook(() => useRun<string>(null, { describe: (e) => `failed: ${String(e)}` }));
    await act(() => result.current.run(async () => "first"));
    let finish: (value: string) => void = () => {};
    let pending: Promise<unknown> = Promise.resolve();
    act(() => {
      pending = result.current.run(() => new Promise<string>((resolve) => (finish = resolve)));
    });
    expect(result.current).toMatchObject({ result: "first", busy: true, failure: null });
    await act(async () => {
      finish("second");
      await pending;
    });
    expect(result.current).toMatchObject({ result: "second", busy: false });
    await act(() => result.current.run(() => Promise.reject("refused")));
    expect(result.current).toMatchObject({ result: null, busy: false, failure: "failed: refused" });
  });
});

describe("useRun with fresh", () => {
  it("takes the last result off at once, shows a call's progress and keeps the failure as it was thrown", async () => {
    const { result } = renderHook(() => useRun<string>(null, { fresh: true }));
    await act(() => result.current.run(async () => "first host"));
    let finish: (value: string) => void = () => {};
    let report: (part: string) => void = () => {};
    act(() => {
      void result.current.run((progress) => {
        report = progress;
        return new Promise<string>((resolve) => (finish = resolve));
      });
    });
    expect(result.current).toMatchObject({ result: null, busy: true });
    act(() => report("part"));
    expect(result.current).toMatchObject({ result: "part", busy: true });
    await act(async () => finish("second host"));
    expect(result.current).toMatchObject({ result: "second host", busy: false });
    const thrown = new Error("Host is required");
    await act(() => result.current.run(() => Promise.reject(thrown)));
    expect(result.current.failure).toBe(thrown);
  });
});

describe("kept state", () => {
  it("under a key outlives the component and takes updates after unmount; without one it starts afresh", () => {
    const first = renderHook(() => [useKept("test.kept", "start"), useKept<string>(null, "start")] as const);
    act(() => {
      first.result.current[0][1]("typed");
      first.result.current[1][1]("typed");
    });
    const setter = first.result.current[0][1];
    first.unmount();
    act(() => setter((prev) => `${prev} more`));
    const again = renderHook(() => [useKept("test.kept", "start"), useKept<string>(null, "start")] as const);
    expect(again.result.current[0][0]).toBe("typed more");
    expect(again.result.current[1][0]).toBe("start");
  });

  it("a keyed call goes on after unmount, its answer is there on return, and only the newest call lands", async () => {
    const describeError = (e: unknown) => String(e);
    let finishOld: (value: string) => void = () => {};
    let finishNew: (value: string) => void = () => {};
    const first = renderHook(() => useRun<string>("test.run", { describe: describeError }));
    let older: Promise<unknown> = Promise.resolve();
    let newer: Promise<unknown> = Promise.resolve();
    act(() => {
      older = first.result.current.run(() => new Promise<string>((resolve) => (finishOld = resolve)));
    });
    act(() => {
      newer = first.result.current.run(() => new Promise<string>((resolve) => (finishNew = resolve)));
    });
    first.unmount();
    const again = renderHook(() => useRun<string>("test.run", { describe: describeError }));
    expect(again.result.current).toMatchObject({ result: null, busy: true });
    await act(async () => {
      finishNew("newest");
      await newer;
      finishOld("stale");
      await older;
    });
    expect(again.result.current).toMatchObject({ result: "newest", busy: false, failure: null });
  });
});
