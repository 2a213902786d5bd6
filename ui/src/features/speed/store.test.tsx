import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import i18next from "i18next";
import { initI18n } from "../../i18n";
import { failureInEnglish } from "../../i18n/failure";
import { englishOnScreen } from "../../i18n/englishWords";
import { setSpeedClient, type SpeedCallbacks } from "../../lib/speed/client";
import { REGION_KEY, updatedText } from "./compare";
import { MLAB_MEDIANS } from "./medians";
import SpeedTest from "./SpeedTest";
import { SpeedTestStore } from "../../lib/speed/store";

initI18n();

const LOCATE_FAILED = "Could not reach the M-Lab locate service. Check connectivity and try again.";
const NO_MEASUREMENTS =
  "The test completed without producing any measurements — the connection to the measurement servers may have failed.";

/** A client that hands its callbacks to the test and ends when the test says so. */
function scriptedClient() {
  let cb!: SpeedCallbacks;
  let finish!: (v?: unknown) => void;
  let fail!: (e: unknown) => void;
  setSpeedClient(
    (callbacks) =>
      new Promise((resolve, reject) => {
        cb = callbacks;
        finish = resolve;
        fail = reject;
      }),
  );
  return { cb: () => cb, finish: () => finish(0), fail: (e: unknown) => fail(e) };
}

const flush = () => act(async () => undefined);
const s = () => SpeedTestStore.getState();

beforeEach(() => {
  s().cancel();
  localStorage.clear();
});
afterEach(() => {
  setSpeedClient();
  vi.useRealTimers();
});

describe("SpeedTestStore", () => {
  it("runs through the phases and keeps the figures of a full test", async () => {
    const c = scriptedClient();
    const done = s().run();
    expect(s().phase).toBe("discovering");
    void s().run(); // ignored while measuring
    c.cb().serverChosen({ location: { city: "Frankfurt", country: "de" }, machine: "mlab1" });
    c.cb().downloadStart();
    expect(s().phase).toBe("download");
    c.cb().downloadMeasurement({ Source: "server", Data: { MeanClientMbps: 1 } });
    c.cb().downloadMeasurement({ Source: "client", Data: { MeanClientMbps: 88 } });
    expect(s().liveDown).toBe(88);
    c.cb().downloadComplete({
      LastClientMeasurement: { MeanClientMbps: 91.5 },
      LastServerMeasurement: { TCPInfo: { MinRTT: 12_500, RTT: 20_000, BytesSent: 2000, BytesRetrans: 30 } },
    });
    c.cb().uploadStart();
    c.cb().uploadComplete({ LastClientMeasurement: { MeanClientMbps: 22 } });
    c.finish();
    await done;
    expect(s().phase).toBe("done");
    expect(s().error).toBeNull();
    expect(s().result).toEqual({
      downMbps: 91.5,
      upMbps: 22,
      latencyMs: 12.5,
      retransPct: 1.5,
      server: "Frankfurt, de",
      serverCountry: "DE",
    });
  });

  it.each([
    [
      "a reported error",
      (c: ReturnType<typeof scriptedClient>) => {
        c.cb().downloadStart();
        c.cb().error("websocket closed");
        c.cb().error("second");
        c.finish();
      },
      "websocket closed",
    ],
    [
      "a failure to locate a server",
      (c: ReturnType<typeof scriptedClient>) => {
        c.cb().error(new TypeError("Failed to fetch"));
        c.finish();
      },
      LOCATE_FAILED,
    ],
    [
      "an exception",
      (c: ReturnType<typeof scriptedClient>) => {
        c.cb().downloadStart();
        c.fail(new Error("boom"));
      },
      "boom",
    ],
    [
      "a locate request rejected before any server",
      (c: ReturnType<typeof scriptedClient>) => c.fail(new TypeError("Failed to fetch")),
      LOCATE_FAILED,
    ],
    [
      "a locate answer without servers",
      (c: ReturnType<typeof scriptedClient>) => {
        c.cb().serverChosen(undefined as never);
        c.fail(new TypeError("Cannot read properties of undefined"));
      },
      LOCATE_FAILED,
    ],
    ["no figures", (c: ReturnType<typeof scriptedClient>) => c.finish(), NO_MEASUREMENTS],
  ])("%s ends the run with its text", async (_name, act, message) => {
    const c = scriptedClient();
    const done = s().run();
    act(c);
    await done;
    expect(s()).toMatchObject({ phase: "done" });
    expect(failureInEnglish(s().error)).toBe(message);
  });

  it("gives up on an unreachable locate service after 20 s; late callbacks change nothing", async () => {
    vi.useFakeTimers();
    const c = scriptedClient();
    void s().run();
    vi.advanceTimersByTime(20_000);
    expect(s()).toMatchObject({ phase: "done" });
    expect(failureInEnglish(s().error)).toBe(LOCATE_FAILED);
    c.cb().downloadStart();
    c.cb().downloadMeasurement({ Source: "client", Data: { MeanClientMbps: 5 } });
    expect(s()).toMatchObject({ phase: "done", liveDown: 0 });
    expect(failureInEnglish(s().error)).toBe(LOCATE_FAILED);
  });

  it("cancel during the download returns to idle and ignores the old run", async () => {
    const c = scriptedClient();
    void s().run();
    c.cb().downloadStart();
    c.cb().downloadMeasurement({ Source: "client", Data: { MeanClientMbps: 50 } });
    s().cancel();
    c.cb().downloadMeasurement({ Source: "client", Data: { MeanClientMbps: 70 } });
    c.cb().error("late");
    c.finish();
    await flush();
    expect(s()).toMatchObject({ phase: "idle", liveDown: 0, error: null });
  });
});

describe("SpeedTest page", { timeout: 20_000 }, () => {
  it("shows the rating, figures and the comparison for the server's country, and remembers a chosen region", async () => {
    const c = scriptedClient();
    render(<SpeedTest />);
    await userEvent.click(screen.getByRole("button", { name: "Start speed test" }));
    expect(screen.getByText("Finding the nearest server…")).toBeInTheDocument();
    await act(async () => {
      c.cb().serverChosen({ location: { city: "London", country: "GB" } });
      c.cb().downloadComplete({ LastClientMeasurement: { MeanClientMbps: 82.2 } });
      c.cb().uploadComplete({ LastClientMeasurement: { MeanClientMbps: 1 } });
      c.finish();
    });
    expect(screen.getByTestId("speed-rating")).toHaveTextContent("Good down · weak up");
    expect(screen.getByText("Latency").nextSibling).toHaveTextContent("—");
    expect(screen.getByText("vs M-Lab median · 7-day · Jun 9, 2026")).toBeInTheDocument();
    expect(screen.getByTestId("compare-download")).toHaveTextContent("median 82.2 Mbps1.0× median");
    expect(screen.getByText(/published to M-Lab's open dataset\. Server: London, GB\./)).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Comparison region" }), "VC");
    expect(localStorage.getItem(REGION_KEY)).toBe("VC");
    expect(screen.getByTestId("compare-download")).toHaveTextContent(/^Downloadmedian —$/);
    expect(screen.getByTestId("compare-upload")).toHaveTextContent("median 19.8 Mbps5% of median");
  });

  it("shows a failed test with its text", async () => {
    const c = scriptedClient();
    render(<SpeedTest />);
    await userEvent.click(screen.getByRole("button", { name: "Start speed test" }));
    await act(async () => {
      c.cb().serverChosen({ machine: "mlab2-xyz" });
      c.cb().error("Could not understand response");
      c.finish();
    });
    expect(screen.getByText("Speed test failed")).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("Could not understand response");
    expect(screen.getByRole("button", { name: "Test again" })).toBeInTheDocument();
  });

  const endings: [string, (c: ReturnType<typeof scriptedClient>) => void][] = [
    ["locate failure", (c) => c.fail(new TypeError("Failed to fetch"))],
    ["no figures", (c) => c.finish()],
    [
      "a comparison",
      (c) => {
        c.cb().serverChosen({ location: { city: "London", country: "GB" } });
        c.cb().downloadComplete({ LastClientMeasurement: { MeanClientMbps: 40 } });
        c.cb().uploadComplete({ LastClientMeasurement: { MeanClientMbps: 30 } });
        c.finish();
      },
    ],
  ];
  it.each(["zh", "hi"].flatMap((lng) => endings.map(([name, end]) => [lng, name, end] as const)))(
    "%s: %s reads in the language",
    async (lng, _name, end) => {
      await i18next.changeLanguage(lng);
      let page: ReturnType<typeof render> | undefined;
      try {
        const c = scriptedClient();
        page = render(<SpeedTest />);
        await act(async () => {
          const done = s().run();
          end(c);
          await done;
        });
        // Rating labels and region names stay English; the server's place is data, and dates are
        // written the same way in every language.
        const rating = screen.queryByTestId("speed-rating")?.parentElement;
        rating?.remove();
        page.container.querySelectorAll("option").forEach((o) => o.remove());
        expect(englishOnScreen(page.container, ["London, GB", updatedText(MLAB_MEDIANS.updated)])).toEqual([]);
      } finally {
        // switching back re-renders a mounted page outside act
        page?.unmount();
        await i18next.changeLanguage("en");
      }
    },
  );
});
