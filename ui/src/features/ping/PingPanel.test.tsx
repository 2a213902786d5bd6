import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import i18next from "i18next";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { optionalCount } from "./parse";
import { PingPanel } from "./PingPanel";
import { PingStore, stopPingRun } from "./store";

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
    expect(screen.getByTestId("ping-output").textContent).toContain("icmp_seq=1");
    expect(screen.queryByText("Initializing ping...")).toBeNull();

    await userEvent.click(screen.getByRole("button", { name: /Stop Ping/ }));
    expect(fake.calls.at(-1)?.cmd).toBe("stop_ping");
    expect(fake.listenerCount("ping://data")).toBe(0);
    expect(screen.getByText(/icmp_seq=1/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Start Ping/ })).toBeEnabled();
  });

  it("returns to idle on ping://stopped and drops its subscriptions", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    act(() => fake.emit("ping://data", "line"));
    act(() => fake.emit("ping://stopped", null));
    expect(screen.getByRole("button", { name: /Start Ping/ })).toBeInTheDocument();
    expect(fake.listenerCount("ping://data") + fake.listenerCount("ping://stopped")).toBe(0);
    expect(screen.getByText("line")).toBeInTheDocument();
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

  it("a run that answered shows no failure note", async () => {
    const fake = installFakeBridge();
    render(<PingPanel />);
    await userEvent.click(screen.getByRole("button", { name: /Start Ping/ }));
    act(() => fake.emit("ping://data", "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.03 ms"));
    act(() => fake.emit("ping://stopped", null));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
