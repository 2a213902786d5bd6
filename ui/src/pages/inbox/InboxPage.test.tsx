import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parseCheckLink } from "../../features/remote/checkLink";
import { RelayClient } from "../../features/remote/relay";
import { RemoteCheckStore, stopInboxPolling, type InboxEntry } from "../../features/remote/store";
import { initI18n } from "../../i18n";
import InboxPage from "./InboxPage";

initI18n();
// Sealing runs real key derivations; leave room on a busy machine.
vi.setConfig({ testTimeout: 90_000 });

const store = () => RemoteCheckStore.getState();

beforeEach(() => {
  localStorage.clear();
  RemoteCheckStore.setState({ inbox: [] });
});

afterEach(() => {
  stopInboxPolling();
  vi.restoreAllMocks();
});

const entry = (id: string, over: Partial<InboxEntry> = {}): InboxEntry => ({
  id,
  createdAt: Date.now(),
  battery: [{ kind: "health" }],
  status: "waiting",
  key: "k".repeat(43),
  ...over,
});

describe("inbox page", () => {
  it("files a request with the chosen checks and shows its link, QR and same-device note", async () => {
    const user = userEvent.setup();
    render(<InboxPage />);
    expect(screen.getByRole("heading", { name: "No checks yet" })).toBeInTheDocument();
    await user.click(screen.getAllByRole("button", { name: "Request a check" })[0]);
    const dialog = screen.getByRole("dialog");
    const create = within(dialog).getByRole("button", { name: "Create check link" });
    expect(within(dialog).getByText("2 checks selected")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("checkbox", { name: /health check/i }));
    await user.click(within(dialog).getByRole("checkbox", { name: /speed test/i }));
    expect(create).toBeDisabled();
    await user.click(within(dialog).getByRole("checkbox", { name: /path trace/i }));
    expect(within(dialog).getByText("1 check selected")).toBeInTheDocument();
    await user.clear(within(dialog).getByRole("textbox", { name: "Trace target" }));
    await user.click(within(dialog).getByRole("textbox", { name: /note for the worker/i }));
    await user.paste("  n".padEnd(503, "x"));
    await user.click(create);

    const link = (await within(dialog).findByTestId("check-link")).textContent!;
    // The QR code is drawn asynchronously: wait for it before the slow key derivation below,
    // so its update cannot land while nothing waits for the screen.
    expect(await within(dialog).findByRole("img", { name: "Scan to start the check" })).toBeInTheDocument();
    const session = parseCheckLink(link)!;
    const filed = await RelayClient.getRequest(session.id, session.key);
    // blank target traces the default; an over-long note is filed as typed
    expect(filed).toMatchObject({ battery: [{ kind: "mtr", target: "1.1.1.1" }] });
    expect((filed as { note: string }).note).toHaveLength(501);
    expect(filed).not.toHaveProperty("from");
    expect(within(dialog).getByRole("note")).toHaveTextContent("xuqa-relay");

    await user.click(within(dialog).getByRole("button", { name: /new request/i }));
    expect(within(dialog).getByRole("checkbox", { name: /path trace/i })).toBeChecked();
    await user.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(screen.getAllByTestId("inbox-entry")).toHaveLength(1);
    expect(screen.getByText("Waiting for worker…")).toBeInTheDocument();
  });

  it("shows a relay failure in the dialog and adds nothing", async () => {
    vi.spyOn(RelayClient, "putRequest").mockRejectedValue(new Error("relay rejected job (401)"));
    const user = userEvent.setup();
    render(<InboxPage />);
    await user.click(screen.getAllByRole("button", { name: "Request a check" })[0]);
    await user.click(screen.getByRole("button", { name: "Create check link" }));
    expect(await screen.findByText("relay rejected job (401)")).toBeInTheDocument();
    expect(store().inbox).toEqual([]);
  });

  it("lists entries with counts; a received card opens, remove does not toggle, clear keeps waiting ones", async () => {
    vi.spyOn(RelayClient, "getResult").mockResolvedValue(null);
    const result = {
      v: 1 as const,
      requestId: "b",
      worker: { label: "Sam", os: "Linux", appVersion: "0.1.53" },
      completedAt: 0,
      outcomes: [{ kind: "speed" as const, speed: { downMbps: 5, upMbps: 1 } }],
    };
    RemoteCheckStore.setState({
      inbox: [
        entry("a", { note: "first" }),
        entry("b", { status: "received", result }),
        entry("c", { status: "error", error: "Rejected: unsupported result version" }),
      ],
    });
    const user = userEvent.setup();
    render(<InboxPage />);
    expect(screen.getByText("1 waiting · 1 received")).toBeInTheDocument();
    expect(screen.getByText("Rejected: unsupported result version")).toBeInTheDocument();
    await user.click(screen.getByText("Results in"));
    expect(await screen.findByText("Sam")).toBeInTheDocument();
    const failed = screen.getAllByTestId("inbox-entry")[2];
    await user.click(within(failed).getByRole("button", { name: "Remove" }));
    expect(store().inbox.map((e) => e.id)).toEqual(["a", "b"]);
    expect(screen.getByText("Sam")).toBeInTheDocument(); // the open card stays open
    await user.click(screen.getByRole("button", { name: "Clear received" }));
    expect(store().inbox.map((e) => e.id)).toEqual(["a"]);
    expect(JSON.parse(localStorage.getItem("vextorin_remote_inbox")!)).toHaveLength(1);
  });
});
