import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { buildCheckLink, newCheckKey } from "./checkLink";
import { DECRYPT_TEXT, RelayClient } from "./relay";
import {
  EXPIRY_MS,
  INBOX_KEY,
  loadInbox,
  RemoteCheckStore,
  remoteSettings,
  startInboxPolling,
  stopInboxPolling,
  TEXTS,
  type InboxEntry,
} from "./store";
import type { RemoteCheckResult, RemoteTools } from "./types";

// Sealing runs real key derivations; leave room on a busy machine.
vi.setConfig({ testTimeout: 90_000 });

const store = () => RemoteCheckStore.getState();
const REPORT = { online: true, dnsOk: true, latencyMs: 20 } as never;

let healthRun: () => Promise<void>;
function healthRunsWith(run: () => Promise<void>) {
  healthRun = run;
}
// The tools a request runs, as the app gives them: a health check that ends when `healthRun` does.
const tools: RemoteTools = {
  health: async () => {
    await healthRun();
    return { kind: "health", report: REPORT, speed: null, verdict: "healthy", issues: [] };
  },
  trace: async (target) => ({ kind: "mtr", target, targetIp: null, round: 0, hops: [] }),
  healthMarkdown: () => "",
};

beforeEach(() => {
  localStorage.clear();
  store().resetWorker();
  RemoteCheckStore.setState({ inbox: [] });
  remoteSettings.runCapMs = 120_000;
  healthRunsWith(async () => {});
});

afterEach(() => {
  stopInboxPolling();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function filed(battery = [{ kind: "health" as const }]) {
  return store().createRequest({ battery, note: "from home", from: "IT" });
}

describe("worker half", () => {
  it("same device: a request made here is loaded, run, sent and lands in the inbox", async () => {
    const { entry, link } = await filed();
    expect(entry).toMatchObject({ status: "waiting", note: "from home" });
    expect(entry).not.toHaveProperty("from");
    store().openWorkerPanel(link);
    expect(store().workerPanelOpen).toBe(true);
    await vi.waitFor(() => expect(store().workerPhase).toBe("ready"), { timeout: 30_000 });
    expect(store().workerRequest).toMatchObject({ id: entry.id, from: "IT", battery: [{ kind: "health" }] });

    await store().runAndSend("Sam", tools);
    expect(store().workerPhase).toBe("sent");
    expect(store().workerResult?.outcomes[0]).toMatchObject({ kind: "health", verdict: "healthy" });

    await store().pollInbox();
    expect(store().inbox[0]).toMatchObject({ id: entry.id, status: "received", result: { worker: { label: "Sam" } } });
    expect(JSON.parse(localStorage.getItem(INBOX_KEY)!)[0].status).toBe("received");
  });

  it.each([
    ["not a link", async () => "hello", TEXTS.badLink],
    ["nothing filed", async () => buildCheckLink({ id: "f".repeat(32), key: newCheckKey() }), TEXTS.notFound],
    ["wrong key", async () => buildCheckLink({ id: (await filed()).entry.id, key: newCheckKey() }), DECRYPT_TEXT],
    [
      "invalid request",
      async () => {
        const key = newCheckKey();
        await RelayClient.putRequest({ v: 1, id: "a".repeat(32), createdAt: 0, battery: [] }, key);
        return buildCheckLink({ id: "a".repeat(32), key });
      },
      "Invalid request: battery is empty",
    ],
  ])("loading fails: %s", async (_n, makeLink, error) => {
    await store().loadSession(await makeLink());
    expect(store()).toMatchObject({ workerPhase: "error", workerError: error });
  });

  it("closing the panel during a run sends nothing", async () => {
    const { entry, link } = await filed();
    await store().loadSession(link);
    let finish = () => {};
    healthRunsWith(() => new Promise<void>((r) => (finish = r)));
    const running = store().runAndSend(null, tools);
    expect(store().workerPhase).toBe("running");
    store().closeWorkerPanel();
    finish();
    await running;
    expect(store()).toMatchObject({ workerPanelOpen: false, workerPhase: "idle", workerResult: null });
    expect(await RelayClient.getResult(entry.id, entry.key)).toBeNull();
  });

  it("a run past the cap is stopped with the time-out text and its late result is dropped", async () => {
    const { entry, link } = await filed();
    await store().loadSession(link);
    remoteSettings.runCapMs = 20;
    let finish = () => {};
    healthRunsWith(() => new Promise<void>((r) => (finish = r)));
    const running = store().runAndSend(null, tools);
    await vi.waitFor(() => expect(store().workerError).toBe(TEXTS.tooLong), { timeout: 30_000 });
    expect(store().workerProgress).toBeNull();
    finish();
    await running;
    expect(store().workerPhase).toBe("error");
    expect(await RelayClient.getResult(entry.id, entry.key)).toBeNull();
  });
});

function result(requestId: string, over: Partial<RemoteCheckResult> = {}): RemoteCheckResult {
  return { v: 1, requestId, worker: { label: null, os: "Linux", appVersion: "0.1.53" }, completedAt: 1, outcomes: [], ...over };
}

describe("inbox half", () => {
  it("keeps at most 100 entries: the 101st pushes the oldest out of memory and storage", async () => {
    vi.spyOn(RelayClient, "putRequest").mockResolvedValue();
    const first = (await filed()).entry;
    for (let i = 0; i < 100; i++) await filed();
    expect(store().inbox).toHaveLength(100);
    expect(store().inbox.some((e) => e.id === first.id)).toBe(false);
    const saved: InboxEntry[] = JSON.parse(localStorage.getItem(INBOX_KEY)!);
    expect(saved).toHaveLength(100);
    expect(saved[0].id).toBe(store().inbox[0].id);
  });

  it("expires old entries without fetching, keeps undecryptable ones waiting, rejects invalid results once", async () => {
    const old = (await filed()).entry;
    const locked = (await filed()).entry;
    const bad = (await filed()).entry;
    await RelayClient.putResult(result(old.id), old.key);
    await RelayClient.putResult(result(locked.id), newCheckKey());
    await RelayClient.putResult(result(bad.id, { v: 2 as 1 }), bad.key);
    RemoteCheckStore.setState({
      inbox: store().inbox.map((e) => (e.id === old.id ? { ...e, createdAt: Date.now() - EXPIRY_MS - 1 } : e)),
    });
    const fetches = vi.spyOn(RelayClient, "getResult");
    await store().pollInbox();
    const byId = (id: string) => store().inbox.find((e) => e.id === id)!;
    expect(byId(old.id)).toMatchObject({ status: "error", error: TEXTS.expired });
    expect(byId(locked.id).status).toBe("waiting");
    expect(byId(bad.id)).toMatchObject({ status: "error", error: "Rejected: unsupported result version" });
    expect(fetches.mock.calls.map((c) => c[0]).sort()).toEqual([locked.id, bad.id].sort());

    fetches.mockClear();
    await store().pollInbox();
    expect(fetches.mock.calls.map((c) => c[0])).toEqual([locked.id]);
  });

  it("a poll does not bring back an entry removed while it ran; clear drops received and failed only", async () => {
    const a = (await filed()).entry;
    const b = (await filed()).entry;
    const c = (await filed()).entry;
    await RelayClient.putResult(result(a.id), a.key);
    await RelayClient.putResult(result(b.id, { v: 9 as 1 }), b.key);
    const poll = store().pollInbox();
    store().removeEntry(a.id);
    await poll;
    expect(store().inbox.map((e) => e.id)).toEqual([c.id, b.id]);
    expect(await RelayClient.getResult(a.id, a.key)).not.toBeNull(); // removing leaves the relay alone
    store().clearReceived();
    expect(store().inbox.map((e) => e.id)).toEqual([c.id]);
  });

  it.each([
    ["missing", null],
    ["not JSON", "{oops"],
    ["not a list", '{"a":1}'],
  ])("a stored inbox that is %s reads as empty", (_n, raw) => {
    if (raw !== null) localStorage.setItem(INBOX_KEY, raw);
    expect(loadInbox()).toEqual([]);
  });

  it("polling starts with an immediate poll, repeats after the interval and stops", async () => {
    vi.useFakeTimers();
    const poll = vi.fn(async () => {});
    const real = store().pollInbox;
    RemoteCheckStore.setState({ pollInbox: poll });
    onTestFinished(() => RemoteCheckStore.setState({ pollInbox: real }));
    startInboxPolling(5_000);
    startInboxPolling(5_000);
    await vi.advanceTimersByTimeAsync(0);
    expect(poll).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(poll).toHaveBeenCalledTimes(2);
    stopInboxPolling();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(poll).toHaveBeenCalledTimes(2);
  });
});
