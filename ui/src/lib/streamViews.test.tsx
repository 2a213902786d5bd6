import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { create } from "zustand";
import { Tab, TabList, TabPanel, Tabs, useWhileShown, wholeState } from "../kit";
import { keptStream, useDrawsStreams } from "./streamViews";

// What the page tells the window, as the window's message handler gets it.
let told: Array<{ event: string; keep: number }> = [];
type Host = { webkit?: unknown };
beforeEach(() => {
  told = [];
  (window as Host).webkit = { messageHandlers: { vxStreams: { postMessage: (m: { event: string; keep: number }) => void told.push(m) } } };
});
afterEach(() => {
  delete (window as Host).webkit;
});

const Lines = create<{ lines: string[] }>(() => ({ lines: [] }));
const lines = { eventName: "test://line" };
let drawn = 0;

function LineView() {
  useDrawsStreams(lines);
  const { lines: shown } = useWhileShown(Lines, wholeState);
  drawn++;
  return <p>newest: {shown[shown.length - 1] ?? "none"}</p>;
}

function Page() {
  return (
    <Tabs defaultValue="lines">
      <TabList>
        <Tab value="lines">Lines</Tab>
        <Tab value="other">Other</Tab>
      </TabList>
      <TabPanel value="lines">
        <LineView />
      </TabPanel>
      <TabPanel value="other">other panel</TabPanel>
    </Tabs>
  );
}

const add = (line: string) => act(() => Lines.setState((s) => ({ lines: [...s.lines, line] })));

describe("streams not shown", () => {
  it("are neither drawn nor sent at once, and show their newest state when shown again", async () => {
    keptStream(lines, 500);
    expect(told).toEqual([{ event: "test://line", keep: 500 }]);
    const { unmount } = render(<Page />);
    expect(told.at(-1)).toEqual({ event: "test://line", keep: 0 });
    add("1");
    expect(screen.getByText("newest: 1")).toBeInTheDocument();

    // Another tab: the view stays mounted (its state kept) but does not draw.
    await userEvent.click(screen.getByRole("tab", { name: "Other" }));
    expect(told.at(-1)).toEqual({ event: "test://line", keep: 500 });
    const before = drawn;
    for (let i = 2; i <= 50; i++) add(String(i));
    expect(drawn).toBe(before);

    await userEvent.click(screen.getByRole("tab", { name: "Lines" }));
    expect(screen.getByText("newest: 50")).toBeInTheDocument();
    expect(told.at(-1)).toEqual({ event: "test://line", keep: 0 });

    // A page left: its streams wait in the window again.
    unmount();
    expect(told.at(-1)).toEqual({ event: "test://line", keep: 500 });
  });

  it("a stream whose events update rows names the row's member each time it is told", () => {
    const rows = { eventName: "test://row" };
    told = [];
    keptStream(rows, 500, { row: "id" });
    expect(told).toEqual([{ event: "test://row", keep: 500, row: "id" }]);
    function RowView() {
      useDrawsStreams(rows);
      return null;
    }
    const view = render(<RowView />);
    expect(told.at(-1)).toEqual({ event: "test://row", keep: 0, row: "id" });
    view.unmount();
    expect(told.at(-1)).toEqual({ event: "test://row", keep: 500, row: "id" });
  });

  it("two views of one stream: it waits only when neither shows", () => {
    keptStream(lines, 500);
    const first = render(<LineView />);
    const second = render(<LineView />);
    told = [];
    first.unmount();
    expect(told).toEqual([]);
    second.unmount();
    expect(told).toEqual([{ event: "test://line", keep: 500 }]);
  });
});
