import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import i18next from "i18next";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import MtrPage from "./MtrPage";
import { PathStore, uninstallPathEvents } from "../../features/mtr/store";
import type { HopRow } from "../../features/mtr/types";

initI18n();
const initial = PathStore.getState();
const hop = (ttl: number, lossPct: number): HopRow => ({
  ttl,
  hosts: [`10.0.0.${ttl}`],
  sent: 4,
  recv: lossPct === 100 ? 0 : 4,
  lossPct,
  lastMs: 3,
  avgMs: 3,
  bestMs: 3,
  worstMs: 3,
  stddevMs: 0,
  jitterMs: 0,
  spark: [],
});

const show = () =>
  render(
    <MemoryRouter>
      <MtrPage />
    </MemoryRouter>,
  );

beforeEach(() => {
  PathStore.setState(initial, true);
  localStorage.clear();
});
afterEach(async () => {
  await uninstallPathEvents();
  delete window.__VEXTORIN__;
});

// Rendering the whole page is slow on a loaded machine.
describe("MtrPage", { timeout: 20_000 }, () => {
  it("starts from the form and stops the trace when the page is left", async () => {
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.1" : null));
    const page = show();
    fireEvent.change(screen.getByLabelText("Target host or IP"), { target: { value: "münchen.example.test" } });
    await userEvent.click(screen.getByRole("button", { name: "Start" }));
    expect(bridge.calls.find((c) => c.cmd === "start_mtr")?.args.target).toBe("münchen.example.test");
    expect(await screen.findByText("Tracing")).toBeInTheDocument();
    expect(screen.getByLabelText("Target host or IP")).toBeDisabled();

    act(() => bridge.emit("mtr://update", { target: "münchen.example.test", targetIp: "192.0.2.1", round: 1, hops: [hop(1, 0)] }));
    await userEvent.click(await screen.findByRole("button", { name: "Export CSV" }));
    const save = bridge.calls.find((c) => c.cmd === "save_text_file");
    expect(save?.args.filename).toBe("mtr-m_nchen.example.test.csv");
    expect(String(save?.args.contents).split("\r\n")[1]).toMatch(/^"1","10.0.0.1"/);

    page.unmount();
    expect(bridge.calls.at(-1)?.cmd).toBe("stop_mtr");
  });

  it("shows every round as it comes and leaves the form as it was", async () => {
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.1" : null));
    show();
    await userEvent.click(screen.getByRole("button", { name: "Start" }));
    expect(await screen.findByText("Tracing")).toBeInTheDocument();
    const round = (n: number, hops: HopRow[]) => bridge.emit("mtr://update", { target: "1.1.1.1", targetIp: "192.0.2.1", round: n, hops });
    act(() => round(1, [hop(1, 0)]));
    const form = screen.getByLabelText("Target host or IP").closest("form")!;
    const firstRow = screen.getByTestId("hop-output").querySelector("[data-hop-row]")!;
    const touched: Node[] = [];
    const seen = new MutationObserver((records) => touched.push(...records.map((r) => r.target)));
    seen.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    // Two rounds at once (a window shown again hands over what it held): both reach the chart.
    act(() => {
      round(2, [hop(1, 0), hop(2, 0)]);
      round(3, [hop(1, 0), { ...hop(2, 50), recv: 2 }]);
    });
    await screen.findByText("Round 3");
    seen.disconnect();
    expect(screen.getByText("last 3 rounds")).toBeInTheDocument();
    const rows = [...screen.getByTestId("hop-output").querySelectorAll("[data-hop-row]")];
    expect(rows.map((r) => r.textContent?.slice(0, 14))).toEqual([" 1. 10.0.0.1  ", " 2. 10.0.0.2  "]);
    expect(rows[1]).toHaveClass("text-warning");
    // The unchanged hop's row and the form are left alone.
    expect(rows[0]).toBe(firstRow);
    expect(touched.filter((n) => form.contains(n) || firstRow.contains(n))).toEqual([]);
  });

  it("checks Max TTL in the form before anything is sent", async () => {
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.1" : null));
    show();
    const ttl = screen.getByLabelText("Max TTL");
    for (const bad of ["0", "255", "-1", "2.5", ""]) {
      fireEvent.change(ttl, { target: { value: bad } });
      expect(screen.getByText("Enter a whole number from 1 to 254.")).toBeInTheDocument();
      expect(screen.getByRole("button", { name: "Start" })).toBeDisabled();
    }
    fireEvent.change(ttl, { target: { value: "12" } });
    expect(screen.queryByText("Enter a whole number from 1 to 254.")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Start" }));
    expect(bridge.calls.find((c) => c.cmd === "start_mtr")?.args).toMatchObject({ options: { maxTtl: 12 } });
  });

  it("refuses a blank target in the page's language without a call", async () => {
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.1" : null));
    await i18next.changeLanguage("fr");
    try {
      show();
      fireEvent.change(screen.getByLabelText("Hôte ou IP cible"), { target: { value: " " } });
      await userEvent.click(screen.getByRole("button", { name: "Démarrer" }));
      expect(await screen.findByText("Un hôte ou une IP cible est requis")).toBeInTheDocument();
      expect(bridge.calls.map((c) => c.cmd)).not.toContain("start_mtr");
    } finally {
      await act(() => i18next.changeLanguage("en"));
    }
  });

  it("offers an unprivileged trace when the session needs privileges", async () => {
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.1" : null));
    PathStore.setState({ error: { message: "raw socket refused", needsPrivilege: true } });
    show();
    expect(screen.getByRole("alert")).toHaveTextContent("Trace failed");
    expect(screen.getByRole("alert")).toHaveTextContent("Path Analysis needs raw-socket access.");
    await userEvent.click(screen.getByRole("button", { name: "Try unprivileged" }));
    expect(bridge.calls.find((c) => c.cmd === "start_mtr")?.args.options).toMatchObject({ unprivileged: true });
  });

  it("when unprivileged ICMP is refused, names the Linux cause and traces with UDP or TCP instead", async () => {
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.1" : null));
    const refused = { message: "Cannot open an ICMP ping socket: Permission denied (os error 13)", needsPrivilege: true };
    for (const [button, protocol] of [
      ["Trace with UDP", "udp"],
      ["Trace with TCP", "tcp"],
    ] as const) {
      PathStore.setState({ error: refused, unprivileged: true, protocol: "icmp", running: false });
      const page = show();
      const alert = screen.getByRole("alert");
      expect(alert).toHaveTextContent("net.ipv4.ping_group_range");
      expect(alert).not.toHaveTextContent("Path Analysis needs raw-socket access.");
      // trying unprivileged ICMP again would only fail the same way
      expect(screen.queryByRole("button", { name: "Try unprivileged" })).toBeNull();
      await userEvent.click(screen.getByRole("button", { name: button }));
      expect(bridge.calls.filter((c) => c.cmd === "start_mtr").at(-1)?.args.options).toMatchObject({
        protocol,
        unprivileged: true,
      });
      page.unmount();
    }
  });

  it("no language speaks of sudo, BPF, Windows or administrators on Linux", async () => {
    const forbidden = /sudo|BPF|Windows|admin|amministrat|एडमिनिस्ट्रेटर|管理员/i;
    const cases = [
      { error: { message: "raw socket refused", needsPrivilege: true }, unprivileged: false },
      { error: { message: "ping socket refused", needsPrivilege: true }, unprivileged: true },
      { error: null, round: 3, hops: [hop(1, 100), hop(2, 100)] },
    ];
    try {
      for (const lang of ["en", "de", "es", "fr", "it", "hi", "zh"]) {
        await i18next.changeLanguage(lang);
        for (const c of cases) {
          PathStore.setState({ ...initial, ...c }, true);
          const page = show();
          expect(document.body.textContent, `${lang} ${JSON.stringify(c)}`).not.toMatch(forbidden);
          page.unmount();
        }
      }
    } finally {
      await i18next.changeLanguage("en");
    }
  });

  it("shows the firewall banner when every hop is lost after the trace", () => {
    PathStore.setState({ round: 3, hops: [hop(1, 100), hop(2, 100)] });
    show();
    expect(screen.getByText("All hops timed out — probes or their replies may be blocked")).toBeInTheDocument();
  });

  it("saves a trace, opens it from the history panel and closes it again", async () => {
    PathStore.setState({
      target: "example.test",
      ran: { target: "example.test", protocol: "icmp", maxTtl: 30 },
      round: 5,
      hops: [hop(1, 0)],
      history: [{ round: 5, dest: 3, loss: 0 }],
    });
    show();
    await userEvent.click(screen.getByRole("button", { name: "Save Trace" }));
    const name = screen.getByPlaceholderText("Trace name...");
    expect(name).toHaveValue(`Trace to example.test (${new Date().toLocaleDateString()})`);
    fireEvent.change(name, { target: { value: "  office uplink " } });
    await userEvent.click(screen.getByRole("button", { name: "Save" }));

    await userEvent.click(screen.getByRole("button", { name: "History" }));
    await userEvent.click(await screen.findByText("office uplink"));
    expect(screen.getByText("Viewing History")).toBeInTheDocument();
    expect(screen.getByText("Viewing Historical Trace: example.test (Logged round 5)")).toBeInTheDocument();
    expect(screen.getByText(/unavailable for loaded historical snapshots/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Close History" }));
    expect(screen.getByText("Ready to trace")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Delete trace entry" }));
    expect(screen.getByText("No saved traces")).toBeInTheDocument();
  });
});
