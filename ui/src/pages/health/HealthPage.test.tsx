import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n, LocaleStore } from "../../i18n";
import { ModeStore } from "../../lib/stores/mode";
import { installFakeBridge } from "../../testing/fakeBridge";
import { answerable } from "../../kit/testAnswers";
import { SpeedTestStore } from "../../lib/speed/store";
import { RemediationStore, VaultStore } from "../../features/terminal/store";
import { importBeamed } from "./HealthCheck";
import { HealthPage } from "./HealthPage";
import { loadFixHistory } from "../../features/health/remediation/history";
import { PREVIEW_REPORT, type HealthReport } from "../../features/health/report";
import { HealthStore, MIN_RUN_MS } from "../../features/health/store";

initI18n();

const initialHealth = HealthStore.getState();
const initialSpeed = SpeedTestStore.getState();
const initialRemediation = RemediationStore.getState();
const initialVault = VaultStore.getState();

beforeEach(() => {
  vi.useFakeTimers();
  HealthStore.setState({ ...initialHealth, phase: "idle", report: null, error: null, baseline: null });
  SpeedTestStore.setState({ ...initialSpeed, run: vi.fn(), cancel: vi.fn() });
  ModeStore.setState({ mode: "guided" });
});

afterEach(() => {
  HealthStore.getState().stopAuto();
  RemediationStore.setState(initialRemediation);
  VaultStore.setState(initialVault);
  vi.useRealTimers();
  delete window.__VEXTORIN__;
  localStorage.clear();
});

function page() {
  return render(
    <MemoryRouter>
      <HealthPage />
    </MemoryRouter>,
  );
}

async function scan() {
  fireEvent.click(screen.getByRole("button", { name: /^(Scan|Rescan)$/ }));
  await act(() => vi.advanceTimersByTimeAsync(MIN_RUN_MS));
}

const report = (patch: Partial<HealthReport>) => ({ ...PREVIEW_REPORT, ...patch });

// whole-page renders are slow on a busy machine
describe("HealthPage", { timeout: 30_000 }, () => {
  it("scans the preview report in a browser and starts the speed test", async () => {
    page();
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Guided Health Check", "Speed Test", "Video Check", "Ping"]);
    fireEvent.click(screen.getByRole("button", { name: "Scan" }));
    expect(screen.getByRole("status")).toHaveTextContent("Reading interfaces…");
    await act(() => vi.advanceTimersByTimeAsync(700));
    expect(screen.getByRole("status")).toHaveTextContent("Checking connectivity…");
    await act(() => vi.advanceTimersByTimeAsync(MIN_RUN_MS));
    expect(screen.getByRole("heading", { name: "Your network looks healthy" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Rescan" })).toBeInTheDocument();
    expect(within(screen.getByRole("group", { name: "Connectivity" })).getByText("Online")).toBeInTheDocument();
    expect(screen.getByRole("group", { name: "Internet speed" })).toBeInTheDocument();
    expect(SpeedTestStore.getState().cancel).toHaveBeenCalled();
    expect(SpeedTestStore.getState().run).toHaveBeenCalledTimes(1);
  });

  it("shows only the advanced tab set outside the guided mode", () => {
    ModeStore.setState({ mode: "pro" });
    page();
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Guided Health Check"]);
  });

  it("after a failed check shows zero issues and no cards", async () => {
    installFakeBridge(() => {
      throw new Error("A health check is already running.");
    });
    page();
    await scan();
    expect(screen.getByRole("heading", { name: "Found 0 issues to check" })).toBeInTheDocument();
    expect(screen.queryByRole("group", { name: "Connectivity" })).toBeNull();
    expect(HealthStore.getState().error).toBe("A health check is already running.");
    expect(SpeedTestStore.getState().run).not.toHaveBeenCalled();
  });

  it("lists findings and offers a fix only where one can be applied", async () => {
    installFakeBridge((cmd) => (cmd === "health_check" ? report({ dnsOk: false, dnsMs: null, wifiRssi: -80 }) : null));
    page();
    await scan();
    expect(screen.getByRole("heading", { name: "Found 2 issues to check" })).toBeInTheDocument();
    const items = screen.getAllByRole("listitem");
    expect(items.map((li) => within(li).queryByRole("button", { name: "Fix this" }) !== null)).toEqual([true, false]);
    expect(items[0]).toHaveTextContent("DNS resolution is failing");
    expect(items[1]).toHaveTextContent("Weak WiFi signal");
  });

  it("offline with the gateway answering speaks of the link beyond the router and traces past it", async () => {
    installFakeBridge((cmd) => (cmd === "health_check" ? report({ online: false, latencyMs: null, gatewayLatencyMs: 2 }) : null));
    page();
    await scan();
    const item = screen.getAllByRole("listitem")[0];
    expect(item).toHaveTextContent("No internet connectivity");
    expect(item).toHaveTextContent(/modem.*provider.*upstream firewall/);
    expect(item).not.toHaveTextContent(/router power/);
    expect(within(item).getByRole("button", { name: "Trace path" })).toBeInTheDocument();
  });

  it("a healthy verdict still lists warnings and notes, each with its fix", async () => {
    installFakeBridge((cmd) =>
      cmd === "health_check" ? report({ interface: "eth0", pmtu: 1400, httpTtfbMs: 900, inputErrors: 3 }) : null,
    );
    page();
    await scan();
    expect(screen.getByRole("heading", { name: "Your network works, with 3 things to note" })).toBeInTheDocument();
    expect(screen.queryByText("Your network looks healthy")).toBeNull();
    const items = screen.getAllByRole("listitem");
    expect(items.map((li) => li.textContent?.includes("Fix this"))).toEqual([true, true, false]);
    expect(items[0]).toHaveTextContent("Physical-layer link errors");
    expect(items[1]).toHaveTextContent("Restricted path MTU");
    expect(items[2]).toHaveTextContent("Slow HTTP response (TTFB)");
    fireEvent.click(within(items[1]).getByRole("button", { name: "Fix this" }));
    const dialog = screen.getByRole("dialog", { name: "Apply a Fix" });
    expect(within(dialog).getByText("ip link set eth0 mtu 1400")).toBeInTheDocument();
  });

  it("without a network interface names none and disables the fixes bound to one", async () => {
    installFakeBridge((cmd) =>
      cmd === "health_check"
        ? report({ online: false, latencyMs: null, interface: null, localIp: null, linkSpeed: null, linkDuplex: null })
        : null,
    );
    page();
    await scan();
    expect(screen.getAllByText("No network interface").length).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole("button", { name: "Fix this" }));
    const dialog = screen.getByRole("dialog", { name: "Apply a Fix" });
    for (const title of ["Renew the DHCP lease", "Reset the network interface"]) {
      const card = within(dialog).getByRole("heading", { name: title }).closest("[data-fix]") as HTMLElement;
      expect(card).toHaveTextContent("No network interface was found on this machine, so this fix cannot run.");
      expect(within(card).queryByRole("button", { name: "Apply fix" })).toBeNull();
    }
    expect(document.body.textContent).not.toMatch(/\ben0\b/);
  });

  it("applies a local fix after confirmation and shows its outcome", async () => {
    const bridge = installFakeBridge((cmd) => {
      if (cmd === "health_check") return report({ dnsOk: false, dnsMs: null });
      if (cmd === "apply_fix") return { fixId: "flush-dns", success: true, exitCode: 0, stdout: "flushed", stderr: "" };
      return null;
    });
    page();
    await scan();
    fireEvent.click(screen.getByRole("button", { name: "Fix this" }));
    const dialog = screen.getByRole("dialog", { name: "Apply a Fix" });
    // opened on its safe answer, not on a fix
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Close" }));
    const flush = within(dialog).getByRole("heading", { name: "Flush the DNS resolver cache" }).closest("[data-fix]") as HTMLElement;
    fireEvent.click(within(flush).getByRole("button", { name: "Apply fix" }));
    expect(flush).toHaveTextContent(/Run this command now/);
    // the confirmation asks with the focus on Cancel; Escape is Cancel and leaves the dialog open
    expect(document.activeElement).toBe(within(flush).getByRole("button", { name: "Cancel" }));
    await answerable(within(flush).getByRole("button", { name: "Cancel" }));
    fireEvent.keyDown(document.activeElement!, { key: "Escape", code: "Escape" });
    expect(within(flush).queryByRole("button", { name: "Confirm" })).toBeNull();
    expect(dialog).toBeInTheDocument();
    expect(document.activeElement).toBe(within(flush).getByRole("button", { name: "Apply fix" }));
    fireEvent.click(within(flush).getByRole("button", { name: "Apply fix" }));
    const confirm = await answerable(within(flush).getByRole("button", { name: "Confirm" }));
    await act(async () => {
      fireEvent.click(confirm);
    });
    expect(bridge.calls.at(-1)).toEqual({
      cmd: "apply_fix",
      args: { req: { fixId: "flush-dns", interface: null, mtu: null, resolvers: null } },
    });
    expect(within(flush).getByText("Applied")).toBeInTheDocument();
    expect(within(flush).getByText("exit 0")).toBeInTheDocument();
    expect(within(flush).getByText("flushed")).toBeInTheDocument();
    expect(within(flush).getByRole("button", { name: "Re-run Health Check" })).toBeInTheDocument();
    expect(loadFixHistory()).toHaveLength(1);
  });

  it("launches a device fix in the terminal once a connection and a valid port are chosen", async () => {
    installFakeBridge((cmd) => (cmd === "health_check" ? report({ dnsOk: false, collisions: 4 }) : null));
    const launch = vi.fn();
    VaultStore.setState({
      status: { exists: true, unlocked: true },
      connections: [
        {
          id: "c1",
          name: "core-sw",
          host: "10.0.0.2",
          port: 22,
          protocol: "ssh",
          username: "admin",
          authKind: "password",
          hasSecret: true,
          updatedAt: 0,
        },
      ],
      refreshStatus: async () => {},
    });
    RemediationStore.setState({ launchRemediation: launch });
    page();
    await scan();
    fireEvent.click(screen.getAllByRole("button", { name: "Fix this" })[1]);
    const dialog = screen.getByRole("dialog");
    const card = within(dialog).getByRole("heading", { name: "Restart the switch port" }).closest("[data-fix]") as HTMLElement;
    fireEvent.click(within(card).getByRole("button", { name: "Set up fix" }));
    fireEvent.change(within(card).getByRole("combobox", { name: "Device" }), { target: { value: "c1" } });
    const apply = within(card).getByRole("button", { name: "Apply on device" });
    fireEvent.change(within(card).getByRole("textbox", { name: "Interface / port" }), { target: { value: "Gi0/1;" } });
    expect(within(card).getByText("Port name contains unsupported characters.")).toBeInTheDocument();
    expect(apply).toBeDisabled();
    fireEvent.change(within(card).getByRole("textbox", { name: "Interface / port" }), { target: { value: " Gi0/1 " } });
    expect(apply).toBeEnabled();
    fireEvent.click(apply);

    expect(launch).toHaveBeenCalledTimes(1);
    const req = launch.mock.calls[0][0];
    expect(req.connectionId).toBe("c1");
    expect(req.script.name).toBe("Remediation: Restart switch port (Gi0/1)");
    expect(ModeStore.getState().mode).toBe("pro");
    expect(loadFixHistory()[0]).toMatchObject({ title: "Restart the switch port · core-sw (10.0.0.2)", status: "launched" });
    req.onSettle(true);
    expect(loadFixHistory()[0]).toMatchObject({ status: "success", success: true });
  });

  it("copies the Markdown report and saves it under its stamped name", async () => {
    let saveAnswer = false;
    const bridge = installFakeBridge((cmd) => {
      if (cmd === "health_check") return PREVIEW_REPORT;
      if (cmd === "save_text_file") return saveAnswer;
      return null;
    });
    page();
    await scan();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy report" }));
    });
    const copied = bridge.calls.find((c) => c.cmd === "copy_text")!;
    expect(String(copied.args.text)).toMatch(/^# Vextorin — Health Check\n/);
    expect(screen.getByRole("button", { name: "Copied" })).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(screen.getByRole("button", { name: "Copy report" })).toBeInTheDocument();

    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Export" }));
    });
    expect(bridge.calls.at(-1)!.args).toMatchObject({ title: "Save Health Check Report" });
    expect(String(bridge.calls.at(-1)!.args.filename)).toMatch(/^vextorin-health-\d{4}-\d\d-\d\d-\d\d-\d\d\.md$/);
    expect(screen.queryByText("Report saved.")).toBeNull();
    saveAnswer = true;
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Export" }));
    });
    expect(screen.getByText("Report saved.")).toBeInTheDocument();
  });

  it("the receive button opens the beam dialog on its receive tab, the beam button on its share tab", async () => {
    page();
    fireEvent.click(screen.getByRole("button", { name: "Receive Beamed Results" }));
    let dialog = screen.getByRole("dialog", { name: "Vextorin Beam" });
    expect(within(dialog).getByRole("tab", { selected: true })).toHaveTextContent("Receive Payload");
    fireEvent.click(within(dialog).getAllByRole("button", { name: "Close" })[0]);

    await scan();
    fireEvent.click(screen.getByRole("button", { name: "Beam Results" }));
    dialog = screen.getByRole("dialog", { name: "Vextorin Beam" });
    expect(within(dialog).getByRole("tab", { selected: true })).toHaveTextContent("Share Payload");
  });

  it("saves a baseline and compares the next run with it", async () => {
    let latency = 18;
    installFakeBridge((cmd) => (cmd === "health_check" ? report({ latencyMs: latency }) : null));
    page();
    await scan();
    fireEvent.click(screen.getByRole("button", { name: "Save as baseline" }));
    expect(screen.getByText("Saved current run as the baseline.")).toBeInTheDocument();
    expect(screen.getByRole("group", { name: "vs baseline" })).toHaveTextContent("Matches baseline");
    latency = 18.4;
    await scan();
    const panel = screen.getByRole("group", { name: "vs baseline" });
    expect(panel).toHaveTextContent("1 change since baseline");
    expect(panel).toHaveTextContent("18 ms → 18.4 ms");
    expect(panel.querySelector("[data-direction]")).toHaveAttribute("data-direction", "worse");
    expect(screen.getByRole("button", { name: "Update baseline" })).toBeInTheDocument();
  });

  it("counts down to the next automatic check and stops on Off or when leaving", async () => {
    installFakeBridge(() => PREVIEW_REPORT);
    const view = page();
    await scan();
    fireEvent.click(screen.getByRole("radio", { name: "5m" }));
    expect(screen.getByRole("timer")).toHaveTextContent("Next check in 5:00");
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(screen.getByRole("timer")).toHaveTextContent("Next check in 4:59");
    fireEvent.click(screen.getByRole("radio", { name: "Off" }));
    expect(screen.queryByRole("timer")).toBeNull();
    fireEvent.click(screen.getByRole("radio", { name: "1m" }));
    view.unmount();
    expect(HealthStore.getState().autoInterval).toBeNull();
  });
});

describe("importBeamed", () => {
  it("shows a received report and speed result", () => {
    const speed = { downMbps: 90, upMbps: 20, latencyMs: 9, retransPct: 0, server: "Oslo, NO", serverCountry: "NO" };
    importBeamed({ report: PREVIEW_REPORT, speedResult: speed });
    expect(HealthStore.getState()).toMatchObject({ phase: "done", report: PREVIEW_REPORT, error: null });
    expect(SpeedTestStore.getState()).toMatchObject({ phase: "done", result: speed });
  });

  it("takes a payload without a report as an empty result", () => {
    HealthStore.setState({ report: PREVIEW_REPORT, error: "old" });
    importBeamed({});
    expect(HealthStore.getState()).toMatchObject({ phase: "done", report: null, error: null });
  });
});

describe("the speed card's failure", () => {
  it.each<[string, unknown, string, string]>([
    ["the locate service out of reach", { key: "speedtest.errors.locateFailed" }, "Could not reach the M-Lab locate service", "M-Lab"],
    [
      "a socket's error event",
      new Event("error"),
      "The operation failed without saying why",
      "L’opération a échoué sans en donner la raison",
    ],
    ["an error with its text", new Error("Failed to fetch"), "Failed to fetch", "Failed to fetch"],
  ])("%s is said in words, in the page's language", async (_, error, english, french) => {
    importBeamed({ report: PREVIEW_REPORT });
    SpeedTestStore.setState({ phase: "done", error });
    page();
    const card = screen.getByRole("group", { name: "Internet speed" });
    expect(card).toHaveTextContent(`Couldn't measure speed — ${english}`);
    expect(card).not.toHaveTextContent("[object");
    act(() => LocaleStore.getState().setLocale("fr"));
    expect(screen.getByRole("group", { name: "Débit Internet" })).toHaveTextContent(`Impossible de mesurer le débit — `);
    expect(screen.getByRole("group", { name: "Débit Internet" })).toHaveTextContent(french);
    act(() => LocaleStore.getState().setLocale("en"));
  });
});
