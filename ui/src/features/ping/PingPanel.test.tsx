import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import i18next from "i18next";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { initI18n } from "../../i18n";
import { layOutScrollBoxes } from "../../kit/testLayout";
import { installFakeBridge } from "../../testing/fakeBridge";
import { nextFrame } from "../../testing/frames";
import { optionalCount, pingNoReply } from "./parse";
import { PingPanel } from "./PingPanel";
import { MAX_PING_LINES, PingStore, keptLines, stopPingRun } from "./store";

initI18n();

const initial = PingStore.getState();
beforeEach(() => PingStore.setState(initial, true));
afterEach(async () => {
  cleanup();
  if (PingStore.getState().running) await stopPingRun();
  delete window.__VEXTORIN__;
});

describe("optionalCount", () => {
  it.each([
    ["4", 4],
    ["", null],
    ["   ", null],
    ["0", null],
    ["abc", null],
    ["-3", -3],
    [" 12 ", 12],
    ["010", 10],
  ])("%j -> %s", (text, value) => {
    expect(optionalCount(text)).toBe(value);
  });
});

async function fill(label: string, value: string) {
  const input = screen.getByLabelText(label);
  await userEvent.clear(input);
  if (value) await userEvent.type(input, value);
}

const stats = (host: string, sent: number, received: number, extra = "") => [
  `--- ${host} ping statistics ---`,
  `${sent} packets transmitted, ${received} received, ${extra}${received === 0 ? 100 : 0}% packet loss, time 3004ms`,
];

describe("pingNoReply", () => {
  it.each([
    [
      "silence",
      ["PING 10.9.9.9 (10.9.9.9) 56(84) bytes of data.", ...stats("10.9.9.9", 4, 0)],
      { host: "10.9.9.9", sent: 4, unreachable: null },
    ],
    [
      "an unreachable report",
      [
        "PING db.lab (10.9.9.9) 56(84) bytes of data.",
        "From 10.0.0.1 icmp_seq=1 Destination Host Unreachable",
        "From 10.0.0.1 icmp_seq=2 Destination Port Unreachable",
        ...stats("db.lab", 2, 0, "+2 errors, "),
      ],
      { host: "db.lab", sent: 2, unreachable: { from: "10.0.0.1", kind: "host" } },
    ],
    [
      "a named router",
      ["From gw.lab (10.0.0.1) icmp_seq=1 Destination Net Unreachable", ...stats("10.9.9.9", 1, 0, "+1 errors, ")],
      { host: "10.9.9.9", sent: 1, unreachable: { from: "gw.lab", kind: "net" } },
    ],
    ["a reply", ["64 bytes from 10.9.9.9: icmp_seq=1 ttl=64 time=0.03 ms", ...stats("10.9.9.9", 4, 1)], null],
    ["no statistics yet", ["PING 10.9.9.9 (10.9.9.9) 56(84) bytes of data."], null],
  ])("%s", (_, lines, want) => {
    expect(pingNoReply(lines)).toEqual(want);
  });
});

describe("PingPanel", () => {
  it("outside the desktop shell shows only the desktop-only card", () => {
    render(<PingPanel />);
    expect(screen.getByText("Available in the desktop app")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Start Ping/ })).toBeNull();
  });

  it("starts with trimmed host and parsed numbers, streams lines, and stops", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await fill("Target Host or IP", "  127.0.0.1  ");
    await fill("Count", "");
    await fill("Packet Size (B)", "0");
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));

    expect(fake.calls.at(-1)).toEqual({
      cmd: "start_ping",
      args: { options: { host: "127.0.0.1", count: null, packetSize: null } },
    });
    expect(screen.getByText("Initializing ping...")).toBeInTheDocument();
    expect(screen.getByLabelText("Target Host or IP")).toBeDisabled();

    act(() => fake.emit("ping://data", "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data."));
    act(() => fake.emit("ping://data", "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.03 ms"));
    await nextFrame();
    expect(screen.getByTestId("ping-output").textContent).toContain("icmp_seq=1");
    expect(screen.queryByText("Initializing ping...")).toBeNull();

    await userEvent.click(screen.getByRole("button", { name: /Stop Ping/ }));
    expect(fake.calls.at(-1)?.cmd).toBe("stop_ping");
    act(() => fake.emit("ping://stopped", null));
    expect(fake.listenerCount("ping://data")).toBe(0);
    expect(screen.getByText(/icmp_seq=1/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Start Ping/ })).toBeEnabled();

    // The output stays named by the host it pinged, whatever is typed next.
    await fill("Target Host or IP", "10.9.9.9");
    expect(screen.getByText("Ping Terminal Output · 127.0.0.1")).toBeInTheDocument();
    expect(screen.queryByText(/Output · 10\.9\.9\.9/)).toBeNull();
  });

  it("a continuous run stopped by the user keeps its lines and says that nothing answered", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await fill("Target Host or IP", "10.9.9.9");
    await fill("Count", "");
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    act(() => fake.emit("ping://data", "PING 10.9.9.9 (10.9.9.9) 56(84) bytes of data."));
    await userEvent.click(screen.getByRole("button", { name: /Stop Ping/ }));
    expect(fake.calls.at(-1)?.cmd).toBe("stop_ping");
    // Interrupted, ping sums up its run before the end arrives.
    expect(screen.getByRole("button", { name: /Stop Ping/ })).toBeDisabled();
    act(() => ["", ...stats("10.9.9.9", 3, 0)].forEach((l) => fake.emit("ping://data", l)));
    act(() => fake.emit("ping://stopped", null));
    await nextFrame();
    expect(screen.getByTestId("ping-output")).toHaveTextContent("PING 10.9.9.9");
    expect(screen.getByTestId("ping-output")).toHaveTextContent("3 packets transmitted, 0 received");
    expect(screen.getByRole("alert")).toHaveTextContent("No reply from 10.9.9.9: 3 sent, 0 received");
    expect(fake.listenerCount("ping://data") + fake.listenerCount("ping://stopped")).toBe(0);
    expect(screen.getByRole("button", { name: /Start Ping/ })).toBeEnabled();
  });

  it("returns to idle on ping://stopped and drops its subscriptions", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    act(() => fake.emit("ping://data", "line"));
    act(() => fake.emit("ping://stopped", null));
    await nextFrame();
    expect(screen.getByRole("button", { name: /Start Ping/ })).toBeInTheDocument();
    expect(fake.listenerCount("ping://data") + fake.listenerCount("ping://stopped")).toBe(0);
    expect(screen.getByText("line")).toBeInTheDocument();
  });

  // A run's late words (a line, a second end) arriving before or after the
  // next start answers are left out of the run that goes on.
  it.each(["before", "after"])("the last run's late words arriving %s the next start's answer are left out", async (when) => {
    let runs = 0;
    let answer = () => {};
    const fake = installFakeBridge((cmd) => {
      if (cmd !== "start_ping") return null;
      const run = ++runs;
      return run === 2 ? new Promise((done) => (answer = () => done({ run }))) : { run };
    });
    render(<PingPanel />);
    await fill("Count", "");
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    act(() => fake.emit("ping://data", { line: "PING first", run: 1 }));
    await userEvent.click(screen.getByRole("button", { name: /Stop Ping/ }));
    act(() => fake.emit("ping://stopped", { run: 1 }));
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    const late = () =>
      act(() => {
        fake.emit("ping://data", { line: "late line of the first", run: 1 });
        fake.emit("ping://stopped", { run: 1 });
      });
    if (when === "before") late();
    await act(async () => answer());
    if (when === "after") late();
    act(() => fake.emit("ping://data", { line: "PING second", run: 2 }));
    await nextFrame();
    expect(screen.getByTestId("ping-output")).toHaveTextContent("PING second");
    expect(screen.queryByText("late line of the first")).toBeNull();
    expect(screen.getByRole("button", { name: /Stop Ping/ })).toBeEnabled();
    act(() => fake.emit("ping://stopped", { run: 2 }));
    expect(screen.getByRole("button", { name: /Start Ping/ })).toBeEnabled();
  });

  it("a probe left unanswered shows as it happens, worded in the language; the copy is the program's", async () => {
    const fake = installFakeBridge(() => ({ run: 7 }));
    await i18next.changeLanguage("fr");
    onTestFinished(() => i18next.changeLanguage("en").then(() => undefined));
    render(<PingPanel />);
    await fill("Nombre", "");
    await userEvent.click(screen.getByRole("button", { name: /Lancer le ping/ }));
    act(() => {
      fake.emit("ping://data", { line: "PING 10.77.0.2 (10.77.0.2) 56(84) bytes of data.", run: 7 });
      fake.emit("ping://data", { line: "no answer yet for icmp_seq=1", run: 7, unanswered: 1 });
      fake.emit("ping://data", { line: "no answer yet for icmp_seq=2", run: 7, unanswered: 2 });
    });
    await nextFrame();
    const out = screen.getByTestId("ping-output");
    expect(out).toHaveTextContent("Pas encore de réponse à la sonde 1");
    expect(out).toHaveTextContent("Pas encore de réponse à la sonde 2");
    expect(out).not.toHaveTextContent("no answer yet");
    expect(keptLines(PingStore.getState().lines).slice(1)).toEqual(["no answer yet for icmp_seq=1", "no answer yet for icmp_seq=2"]);
  });

  it("shows a refused start in an error card and goes idle", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "start_ping") throw "Host is required";
      return null;
    });
    render(<PingPanel />);
    await fill("Target Host or IP", "   ");
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Host is required");
    expect(screen.getByRole("button", { name: /Start Ping/ })).toBeEnabled();
  });

  it.each([
    ["Count", "-2", "Enter a whole number from 0 to 4294967295, or leave it empty."],
    ["Count", "1.5", "Enter a whole number from 0 to 4294967295, or leave it empty."],
    ["Count", "4294967296", "Enter a whole number from 0 to 4294967295, or leave it empty."],
    ["Packet Size (B)", "65508", "Enter a whole number of bytes from 0 to 65507."],
    ["Packet Size (B)", "x", "Enter a whole number of bytes from 0 to 65507."],
  ])("%s %j is refused in the form and nothing is sent", async (label, value, message) => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await fill(label, value);
    expect(screen.getByText(message)).toBeInTheDocument();
    expect(screen.getByLabelText(label)).toHaveAttribute("aria-invalid", "true");
    expect(screen.getByRole("button", { name: /Start Ping/ })).toBeDisabled();
    expect(fake.calls).toEqual([]);
  });

  it("a ping goes on while the page is away; its form and the lines it printed meanwhile are there on return", async () => {
    const fake = installFakeBridge();
    const { unmount } = render(<PingPanel />);
    await fill("Target Host or IP", "127.0.0.1");
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    unmount();
    expect(fake.calls.map((c) => c.cmd)).toEqual(["start_ping"]);
    fake.emit("ping://data", "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.03 ms");
    await nextFrame();
    render(<PingPanel />);
    expect(screen.getByLabelText("Target Host or IP")).toHaveValue("127.0.0.1");
    expect(screen.getByTestId("ping-output").textContent).toContain("icmp_seq=2");
    expect(screen.getByRole("button", { name: /Stop Ping/ })).toBeInTheDocument();
  });

  it("a ping that could not run says why in the language, under the program's own line", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await fill("Target Host or IP", "nowhere.test");
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    act(() => fake.emit("ping://data", "ping: nowhere.test: Name or service not known"));
    // running: the program may still say more
    expect(screen.queryByRole("alert")).toBeNull();
    act(() => fake.emit("ping://stopped", null));
    await nextFrame();
    expect(screen.getByTestId("ping-output").textContent).toBe("ping: nowhere.test: Name or service not known");
    expect(screen.getByRole("alert")).toHaveTextContent("Ping could not run: nowhere.test: Name or service not known");
    await act(() => i18next.changeLanguage("de"));
    try {
      expect(screen.getByTestId("ping-output").textContent).toBe("ping: nowhere.test: Name or service not known");
      expect(screen.getByRole("alert")).toHaveTextContent("Ping konnte nicht ausgeführt werden: nowhere.test: Name oder Dienst unbekannt");
    } finally {
      await act(() => i18next.changeLanguage("en"));
    }
  });

  it("a run with no reply says so in the language under the program's lines", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    const raw = ["From 127.0.0.1 icmp_seq=1 Destination Port Unreachable", ...stats("127.0.0.9", 1, 0, "+1 errors, ")];
    act(() => raw.forEach((l) => fake.emit("ping://data", l)));
    act(() => fake.emit("ping://stopped", null));
    await nextFrame();
    expect(screen.getByTestId("ping-output").textContent).toBe(raw.join(""));
    expect(screen.getByRole("alert")).toHaveTextContent(
      "127.0.0.9 is unreachable (127.0.0.1 reports: port unreachable): 1 sent, 0 received",
    );
    await act(() => i18next.changeLanguage("fr"));
    try {
      expect(screen.getByRole("alert")).toHaveTextContent(
        "127.0.0.9 est injoignable (127.0.0.1 signale : port injoignable) : 1 envoyés, 0 reçu",
      );
    } finally {
      await act(() => i18next.changeLanguage("en"));
    }
  });

  it("a blank host is refused in the page's language and nothing is sent", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await fill("Target Host or IP", " ");
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    expect(screen.getByRole("alert")).toHaveTextContent("Host is required");
    await act(() => i18next.changeLanguage("fr"));
    try {
      expect(screen.getByRole("alert")).toHaveTextContent("L'hôte est requis");
    } finally {
      await act(() => i18next.changeLanguage("en"));
    }
    expect(fake.calls.map((c) => c.cmd)).not.toContain("start_ping");
  });

  it("a run that got nothing back says how many went unanswered", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    act(() => stats("10.9.9.9", 4, 0).forEach((l) => fake.emit("ping://data", l)));
    act(() => fake.emit("ping://stopped", null));
    await nextFrame();
    expect(screen.getByRole("alert")).toHaveTextContent("No reply from 10.9.9.9: 4 sent, 0 received");
  });

  it("a run that answered shows no failure note", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    act(() => fake.emit("ping://data", "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.03 ms"));
    act(() => fake.emit("ping://stopped", null));
    await nextFrame();
    expect(screen.getByTestId("ping-output").textContent).toContain("icmp_seq=1");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a long run keeps the newest lines, takes them in one update a frame and draws only those in view", async () => {
    const restore = layOutScrollBoxes({ view: 400, row: 16, boxes: ["ping-output"] });
    onTestFinished(restore);
    const fake = installFakeBridge();
    render(<PingPanel />);
    await fill("Count", "");
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    const total = MAX_PING_LINES * 2 + 700;
    let updates = 0;
    const off = PingStore.subscribe(() => updates++);
    act(() => {
      for (let i = 1; i <= total; i++) fake.emit("ping://data", `64 bytes from 127.0.0.1: icmp_seq=${i} ttl=64 time=0.03 ms`);
    });
    expect(updates).toBe(0);
    await nextFrame();
    off();
    expect(updates).toBe(1);
    const kept = keptLines(PingStore.getState().lines);
    expect(kept).toHaveLength(MAX_PING_LINES);
    expect(kept[0]).toContain(`icmp_seq=${total - MAX_PING_LINES + 1} `);
    expect(kept.at(-1)).toContain(`icmp_seq=${total} `);
    // Each line is its own block, but only a window of them is drawn.
    const rows = screen.getByTestId("ping-output").querySelectorAll("[data-row]");
    expect(rows.length).toBeGreaterThan(0);
    expect(rows.length).toBeLessThan(200);
    // The box follows the newest line.
    expect(rows[rows.length - 1].textContent).toContain(`icmp_seq=${total} `);
    // One more line later is one more update, and the copy takes every kept line.
    act(() => fake.emit("ping://data", "64 bytes from 127.0.0.1: icmp_seq=0 ttl=64 time=0.03 ms"));
    await nextFrame();
    expect(keptLines(PingStore.getState().lines).at(-1)).toContain("icmp_seq=0 ");
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText } });
    await userEvent.click(screen.getByRole("button", { name: "Copy to clipboard" }));
    const copied = (writeText.mock.calls[0] as unknown as [string])[0].split("\n");
    expect(copied).toHaveLength(MAX_PING_LINES);
    expect(copied.at(-1)).toContain("icmp_seq=0 ");
  });
});
