import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import i18next from "i18next";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { buildCheckLink, newCheckKey } from "./checkLink";
import { RelayClient } from "./relay";
import { RemoteCheckHost } from "./RemoteCheckHost";
import { RemoteCheckResultView } from "./RemoteCheckResultView";
import { RemoteCheckStore } from "./store";
import type { RemoteCheckResult, RemoteTools } from "./types";

initI18n();
// Sealing runs real key derivations; leave room on a busy machine.
vi.setConfig({ testTimeout: 90_000 });

const store = () => RemoteCheckStore.getState();

// The tools a request runs, as the app gives them; here a healthy check.
const tools: RemoteTools = {
  health: async () => ({
    kind: "health",
    report: { online: true, dnsOk: true, latencyMs: 9 },
    speed: null,
    verdict: "healthy",
    issues: [],
  }),
  trace: async (target) => ({ kind: "mtr", target, targetIp: null, round: 0, hops: [] }),
  healthMarkdown: () => "# Network Health Report",
};

beforeEach(() => {
  localStorage.clear();
  store().resetWorker();
  RemoteCheckStore.setState({ inbox: [] });
});

afterEach(() => {
  delete window.__VEXTORIN__;
});

async function fileRequest() {
  const key = newCheckKey();
  const id = "c".repeat(32);
  await RelayClient.putRequest(
    { v: 1, id, createdAt: 0, note: "Please run at home", battery: [{ kind: "health" }, { kind: "mtr", target: "192.0.2.7" }] },
    key,
  );
  return buildCheckLink({ id, key });
}

describe("worker panel", () => {
  it("walks from a pasted link to the request, runs it and shows what was sent", async () => {
    const link = await fileRequest();
    render(<RemoteCheckHost tools={tools} />);
    act(() => store().openWorkerPanel());
    const user = userEvent.setup();
    const cont = screen.getByRole("button", { name: /continue/i });
    expect(cont).toBeDisabled();
    await user.click(screen.getByRole("textbox", { name: "Check link or code" }));
    await user.paste(link);
    await user.click(cont);
    await screen.findByRole("heading", { name: "A network check was requested" });
    expect(screen.getByText("From your IT team")).toBeInTheDocument();
    expect(screen.getByText("Please run at home")).toBeInTheDocument();
    expect(screen.getByText("192.0.2.7")).toBeInTheDocument();
    await user.type(screen.getByRole("textbox", { name: /your name/i }), "Sam");
    await user.click(screen.getByRole("button", { name: "Run check" }));
    await screen.findByRole("heading", { name: "Sent to IT" });
    // outside the desktop shell the trace is an error outcome inside the result
    expect(screen.getByText("Path trace needs the desktop app.")).toBeInTheDocument();
    expect(screen.getByText("Network looks healthy")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Done" }));
    expect(store().workerPanelOpen).toBe(false);
  });

  it("a bad code shows the error; Try again returns to the link as typed", async () => {
    render(<RemoteCheckHost tools={tools} />);
    act(() => store().openWorkerPanel());
    const user = userEvent.setup();
    await user.click(screen.getByRole("textbox", { name: "Check link or code" }));
    await user.paste("not a code");
    await user.click(screen.getByRole("button", { name: /continue/i }));
    expect(await screen.findByRole("alert")).toHaveTextContent("That doesn't look like a valid check link or code.");
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByRole("textbox", { name: "Check link or code" })).toHaveValue("not a code");
  });

  it("shows its fixed error texts in the user's language", async () => {
    await act(() => i18next.changeLanguage("de"));
    onTestFinished(async () => {
      await i18next.changeLanguage("en");
    });
    render(<RemoteCheckHost tools={tools} />);
    await act(() => store().openWorkerPanel("nope"));
    expect(await screen.findByRole("alert")).toHaveTextContent("Das sieht nicht nach einem gültigen Prüflink oder Code aus.");
  });

  it("keeps a relay failure as it came and shows it in the language chosen later", async () => {
    onTestFinished(async () => {
      await i18next.changeLanguage("en");
    });
    vi.spyOn(RelayClient, "getRequest").mockRejectedValueOnce(new Error("Host is required"));
    render(<RemoteCheckHost tools={tools} />);
    act(() => store().openWorkerPanel());
    await act(() => store().loadSession(buildCheckLink({ id: "d".repeat(32), key: newCheckKey() })));
    expect(await screen.findByRole("alert")).toHaveTextContent("Host is required");
    await act(() => i18next.changeLanguage("de"));
    expect(screen.getByRole("alert")).toHaveTextContent("Ein Host ist erforderlich");
  });

  it("a check link opened by the system loads at once, also from the launch URLs", async () => {
    const link = await fileRequest();
    const bridge = installFakeBridge((cmd) => (cmd === "shell:deep_link:get_current" ? ["xuqa://other", link] : null));
    render(<RemoteCheckHost tools={tools} />);
    await screen.findByRole("heading", { name: "A network check was requested" });
    act(() => store().resetWorker());
    await waitFor(() => expect(bridge.listenerCount("deep-link://new-url")).toBe(1));
    act(() => bridge.emit("deep-link://new-url", [link]));
    await screen.findByRole("heading", { name: "A network check was requested" });
  });
});

describe("result view", () => {
  it("a healthy result with notes says so above them", () => {
    const health = (issues: string[]): RemoteCheckResult => ({
      v: 1,
      requestId: "r",
      worker: { label: null, os: "Linux", appVersion: "0.1.53" },
      completedAt: 0,
      outcomes: [{ kind: "health", report: { online: true, dnsOk: true, latencyMs: 12 }, speed: null, verdict: "healthy", issues }],
    });
    const view = render(<RemoteCheckResultView result={health(["Restricted path MTU"])} healthMarkdown={tools.healthMarkdown} />);
    expect(screen.getByText("Network works, 1 thing to note")).toBeInTheDocument();
    expect(screen.getByText("Restricted path MTU")).toBeInTheDocument();
    expect(screen.queryByText("Network looks healthy")).toBeNull();
    view.unmount();
    render(<RemoteCheckResultView result={health([])} healthMarkdown={tools.healthMarkdown} />);
    expect(screen.getByText("Network looks healthy")).toBeInTheDocument();
  });

  it("shows a task's error, carried in English, in the reader's language", async () => {
    onTestFinished(async () => {
      await i18next.changeLanguage("en");
    });
    await act(() => i18next.changeLanguage("de"));
    const result: RemoteCheckResult = {
      v: 1,
      requestId: "r",
      worker: { label: null, os: "Linux", appVersion: "0.1.53" },
      completedAt: 0,
      outcomes: [{ kind: "error", taskKind: "mtr", message: "Host is required" }],
    };
    render(<RemoteCheckResultView result={result} healthMarkdown={tools.healthMarkdown} />);
    expect(screen.getByText("Ein Host ist erforderlich")).toBeInTheDocument();
  });

  it("shows every outcome and tolerates members of the wrong type", () => {
    const result: RemoteCheckResult = {
      v: 1,
      requestId: "r",
      worker: { label: "Sam", os: "Linux", appVersion: "0.1.53" },
      completedAt: 0,
      outcomes: [
        {
          kind: "health",
          report: { online: false, dnsOk: true, latencyMs: null, gateway: 42, wifiSsid: "Office" },
          speed: { downMbps: 123.4, upMbps: 9.94 },
          verdict: "issues",
          issues: ["No internet connectivity"],
        },
        {
          kind: "mtr",
          target: "example.test",
          targetIp: "192.0.2.9",
          round: 1,
          hops: [
            { ttl: 1, hosts: ["192.0.2.1"], recv: 3, lossPct: 25.4, lastMs: 1.6, avgMs: 2.2 },
            { ttl: 2, hosts: [], recv: 0, lossPct: 100 },
            "junk",
          ],
        },
        { kind: "error", taskKind: "speed", message: "boom" },
      ],
    };
    // A report the health tool cannot write up leaves the copy button empty, not the view broken.
    const unwritable = () => {
      throw new TypeError("report.gateway is not a text");
    };
    render(<RemoteCheckResultView result={result} healthMarkdown={unwritable} />);
    expect(screen.getByText("Found 1 thing to check")).toBeInTheDocument();
    expect(screen.getByText("Offline")).toBeInTheDocument();
    expect(screen.getByText("Office")).toBeInTheDocument();
    expect(screen.getByText("123 Mbps")).toBeInTheDocument();
    expect(screen.getByText("9.9 Mbps")).toBeInTheDocument();
    expect(screen.getByText(/Trace to example\.test \(192\.0\.2\.9\) · 1 round$/)).toBeInTheDocument();
    const rows = screen.getAllByRole("row");
    expect(rows).toHaveLength(2); // head + the one hop that answered
    expect(rows[1]).toHaveTextContent("1192.0.2.125%2 ms2 ms");
    expect(screen.getByText("Could not run")).toBeInTheDocument();
    expect(screen.getByText("boom")).toBeInTheDocument();
  });
});
