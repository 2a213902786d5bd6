import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { StatusDot } from ".";
import { PULSE_STEP_MS } from "./pulse";

const halos = (c: HTMLElement) => [...c.querySelectorAll<HTMLElement>(".vx-halo")].map((h) => h.dataset.step);

function setHidden(hidden: boolean) {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
  document.dispatchEvent(new Event("visibilitychange"));
}

function reduceMotion(reduce: boolean) {
  vi.stubGlobal("matchMedia", (q: string) => ({
    matches: reduce && q.includes("reduce"),
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
}

beforeEach(() => {
  vi.useFakeTimers();
  reduceMotion(false);
});
afterEach(() => {
  setHidden(false);
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("StatusDot pulse", () => {
  it("steps every halo together on one timer, and stops with the last dot", () => {
    const { container, unmount } = render(
      <>
        <StatusDot status="live" pulse />
        <StatusDot status="warning" pulse />
        <StatusDot status="idle" />
      </>,
    );
    const first = halos(container);
    expect(first).toHaveLength(2);
    act(() => vi.advanceTimersByTime(PULSE_STEP_MS));
    const next = halos(container);
    expect(next[0]).toBe(next[1]);
    expect(next[0]).not.toBe(first[0]);
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("holds still while the window is hidden and goes on when it is shown", () => {
    const { container } = render(<StatusDot status="live" pulse />);
    setHidden(true);
    expect(vi.getTimerCount()).toBe(0);
    const held = halos(container)[0];
    act(() => vi.advanceTimersByTime(PULSE_STEP_MS * 3));
    expect(halos(container)[0]).toBe(held);
    setHidden(false);
    act(() => vi.advanceTimersByTime(PULSE_STEP_MS));
    expect(halos(container)[0]).not.toBe(held);
  });

  it("never runs under reduced motion", () => {
    reduceMotion(true);
    const { container } = render(<StatusDot status="live" pulse />);
    expect(vi.getTimerCount()).toBe(0);
    const held = halos(container)[0];
    act(() => vi.advanceTimersByTime(PULSE_STEP_MS * 3));
    expect(halos(container)[0]).toBe(held);
  });
});
