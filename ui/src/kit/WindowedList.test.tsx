import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { layOutScrollBoxes, rowTop } from "./testLayout";
import { WindowedList, type GrowsAt } from "./WindowedList";

const ROW = 16;
const VIEW = 400;
let restore = () => {};
beforeAll(() => {
  restore = layOutScrollBoxes({ view: VIEW, row: ROW, boxes: ["list"] });
});
afterAll(() => restore());

const nextFrame = () => act(() => new Promise<void>((done) => requestAnimationFrame(() => done())));

/** Messages 1..n; a list growing at its start shows the newest first. */
function list(n: number, grows: GrowsAt, estimate = ROW) {
  const message = (i: number) => (grows === "end" ? i + 1 : n - i);
  return (
    <WindowedList
      count={n}
      rowKey={message}
      renderRow={(i) => `message ${message(i)}`}
      estimate={estimate}
      follow={grows}
      testId="list"
      className="max-h-[400px]"
    />
  );
}

/** The message at the top of the view. */
function topMessage(box: HTMLElement): string {
  for (const row of Array.from(box.querySelectorAll<HTMLElement>("[data-row]"))) {
    const start = rowTop(row);
    if (start <= box.scrollTop && box.scrollTop < start + ROW) return row.textContent ?? "";
  }
  return "";
}

async function flood(rerender: (ui: React.ReactElement) => void, from: number, to: number, grows: GrowsAt) {
  for (let n = from; n <= to; n++) {
    rerender(list(n, grows));
    await nextFrame();
  }
}

describe("WindowedList", () => {
  it("draws only the rows in view and a margin of 5,000", () => {
    render(list(5000, "end"));
    const box = screen.getByTestId("list");
    expect(box.querySelectorAll("[data-row]").length).toBeLessThan(120);
    expect(parseFloat((box.firstElementChild as HTMLElement).style.height)).toBe(5000 * ROW);
  });

  // Both orders: following, the newest message is in view after each arrival;
  // scrolled away, the message read stays at the top of the view while more
  // arrive; back at the newest edge, the list follows again.
  it.each<[GrowsAt, "following" | "scrolled away"]>([
    ["end", "following"],
    ["end", "scrolled away"],
    ["start", "following"],
    ["start", "scrolled away"],
  ])("growing at its %s, %s", async (grows, state) => {
    const { rerender } = render(list(1, grows));
    const box = screen.getByTestId("list");
    await flood(rerender, 2, 150, grows);
    const newestTop = () => (grows === "end" ? box.scrollHeight - VIEW : 0);
    expect(box.scrollTop).toBe(newestTop());
    expect(screen.getByText("message 150")).toBeInTheDocument();

    if (state === "following") {
      await flood(rerender, 151, 160, grows);
      expect(box.scrollTop).toBe(newestTop());
      expect(screen.getByText("message 160")).toBeInTheDocument();
      return;
    }

    // Ten wheel steps towards older messages.
    fireEvent.wheel(box, { deltaY: grows === "end" ? -530 : 530 });
    act(() => box.scrollTo({ top: grows === "end" ? box.scrollTop - 530 : 530 }));
    await nextFrame();
    const reading = topMessage(box);
    expect(reading).not.toBe("");
    for (let n = 151; n <= 160; n++) {
      rerender(list(n, grows));
      await nextFrame();
      expect(topMessage(box)).toBe(reading);
    }
    expect(screen.queryByText("message 160")).not.toBeInTheDocument();

    // Back at the newest edge, each new message shows again.
    act(() => box.scrollTo({ top: newestTop() }));
    await nextFrame();
    await flood(rerender, 161, 162, grows);
    expect(box.scrollTop).toBe(newestTop());
    expect(screen.getByText("message 162")).toBeInTheDocument();
  });

  // Rows drawn in place are placed by measurement once the user leaves the newest
  // ones: the row being read stays under the eye whatever the estimate said.
  it.each([
    ["a wheel turned", true, ROW / 2],
    ["a wheel turned", true, ROW * 2.5],
    ["a scroll bar dragged", false, ROW / 2],
    ["a scroll bar dragged", false, ROW * 2.5],
  ])("growing at its start, %s with rows of another height than the estimate (%#)", async (_, wheel, estimate) => {
    const { rerender } = render(list(150, "start", estimate));
    const box = screen.getByTestId("list");
    await flood(rerender, 151, 160, "start");
    const at = 5 * ROW + 3;
    // The row that stands there while the list follows.
    const there = Array.from(box.querySelectorAll<HTMLElement>("[data-row]")).find((r) => rowTop(r) <= at && at < rowTop(r) + ROW);
    expect(there?.textContent).toBe("message 155");
    if (wheel) fireEvent.wheel(box, { deltaY: at });
    act(() => box.scrollTo({ top: at }));
    await nextFrame();
    expect(box.scrollTop).toBe(at);
    expect(topMessage(box)).toBe("message 155");
    await flood(rerender, 161, 170, "start");
    expect(topMessage(box)).toBe("message 155");
  });

  it("growing at its start, a press in the list keeps the message pressed where it is, for a selection", async () => {
    const { rerender } = render(list(150, "start"));
    const box = screen.getByTestId("list");
    await flood(rerender, 151, 160, "start");
    fireEvent.mouseDown(screen.getByText("message 157"));
    await nextFrame();
    const pressed = screen.getByText("message 157");
    const at = rowTop(pressed);
    await flood(rerender, 161, 170, "start");
    expect(screen.getByText("message 157")).toBe(pressed);
    expect(rowTop(pressed) - box.scrollTop).toBe(at);
  });

  it("a scroll the list has not yet heard of is not undone by the next row", async () => {
    const { rerender } = render(list(200, "end"));
    const box = screen.getByTestId("list");
    rerender(list(201, "end"));
    await nextFrame();
    // The box moved (a scroll bar dragged) but its scroll event comes only with the next frame.
    box.scrollTop -= 200;
    const reading = box.scrollTop;
    rerender(list(202, "end"));
    expect(box.scrollTop).toBe(reading);
  });

  it("an emptied list starts over at the newest edge", async () => {
    const { rerender } = render(list(100, "start"));
    const box = screen.getByTestId("list");
    await flood(rerender, 101, 102, "start");
    fireEvent.wheel(box, { deltaY: 300 });
    act(() => box.scrollTo({ top: 300 }));
    await nextFrame();
    rerender(list(0, "start"));
    await flood(rerender, 1, 150, "start");
    expect(box.scrollTop).toBe(0);
    expect(topMessage(box)).toBe("message 150");
  });
});
