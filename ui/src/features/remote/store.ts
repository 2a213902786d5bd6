import { create } from "zustand";
import { rawErrorText } from "../../lib/bridge";
import { runBattery } from "./battery";
import { buildCheckLink, newCheckId, newCheckKey, parseCheckLink, type CheckSession } from "./checkLink";
import { RelayClient } from "./relay";
import type { RemoteCheckRequest, RemoteCheckResult, RemoteCheckTask, RemoteTools } from "./types";
import { validateCheckRequest, validateCheckResult } from "./validate";

export type WorkerPhase = "idle" | "loading" | "ready" | "running" | "sent" | "error";

export interface InboxEntry {
  id: string;
  createdAt: number;
  note?: string;
  battery: RemoteCheckTask[];
  status: "waiting" | "received" | "error";
  key: string;
  result?: RemoteCheckResult;
  receivedAt?: number;
  error?: string;
}

export const INBOX_KEY = "vextorin_remote_inbox";
export const INBOX_LIMIT = 100;
export const EXPIRY_MS = 604_800_000;
export const remoteSettings = { runCapMs: 120_000 };

export const TEXTS = {
  badLink: "That doesn't look like a valid check link or code.",
  notFound: "No check found for this code — it may have expired.",
  tooLong: "The check took too long and was stopped. Please try again.",
  expired: "No response from the worker (expired).",
};

interface RemoteState {
  workerPanelOpen: boolean;
  workerPhase: WorkerPhase;
  workerError: string | null;
  workerSession: CheckSession | null;
  workerRequest: RemoteCheckRequest | null;
  workerProgress: { done: number; total: number; label: string } | null;
  workerResult: RemoteCheckResult | null;
  inbox: InboxEntry[];

  openWorkerPanel: (arg?: CheckSession | string | null) => void;
  closeWorkerPanel: () => void;
  loadSession: (arg: CheckSession | string) => Promise<void>;
  /** Runs the loaded request with the given tools and sends the result. */
  runAndSend: (name: string | null, tools: RemoteTools) => Promise<void>;
  resetWorker: () => void;

  createRequest: (input: { battery: RemoteCheckTask[]; note?: string; from?: string }) => Promise<{ entry: InboxEntry; link: string }>;
  pollInbox: () => Promise<void>;
  removeEntry: (id: string) => void;
  clearReceived: () => void;
}

const WORKER_INITIAL = {
  workerPanelOpen: false,
  workerPhase: "idle" as WorkerPhase,
  workerError: null,
  workerSession: null,
  workerRequest: null,
  workerProgress: null,
  workerResult: null,
};

export function loadInbox(): InboxEntry[] {
  try {
    const raw = localStorage.getItem(INBOX_KEY);
    if (raw === null) return [];
    const list: unknown = JSON.parse(raw);
    return Array.isArray(list) ? (list as InboxEntry[]) : [];
  } catch {
    return [];
  }
}

function saveInbox(list: InboxEntry[]): void {
  try {
    localStorage.setItem(INBOX_KEY, JSON.stringify(list.slice(0, INBOX_LIMIT)));
  } catch {
    // the list in memory stays as it is
  }
}

// Every run and every reset moves this on; a run touches the store only while it still holds its number.
let generation = 0;

export const RemoteCheckStore = create<RemoteState>((set, get) => ({
  ...WORKER_INITIAL,
  inbox: loadInbox(),

  openWorkerPanel: (arg) => {
    set({ workerPanelOpen: true });
    if (arg) void get().loadSession(arg);
  },

  closeWorkerPanel: () => get().resetWorker(),

  resetWorker: () => {
    generation++;
    set({ ...WORKER_INITIAL });
  },

  loadSession: async (arg) => {
    const session = typeof arg === "string" ? parseCheckLink(arg) : arg;
    if (!session) {
      set({ workerPhase: "error", workerError: TEXTS.badLink });
      return;
    }
    set({ workerPhase: "loading", workerSession: session, workerError: null, workerRequest: null, workerResult: null });
    // A newer link or a reset while this one loads wins.
    const stillMine = () => get().workerSession === session && get().workerPhase === "loading";
    try {
      const value = await RelayClient.getRequest(session.id, session.key);
      if (!stillMine()) return;
      if (value === null) {
        set({ workerPhase: "error", workerError: TEXTS.notFound });
        return;
      }
      const checked = validateCheckRequest(value);
      if ("error" in checked) set({ workerPhase: "error", workerError: `Invalid request: ${checked.error}` });
      else set({ workerPhase: "ready", workerRequest: checked.ok });
    } catch (e) {
      if (stillMine()) set({ workerPhase: "error", workerError: rawErrorText(e) });
    }
  },

  runAndSend: async (name, tools) => {
    const { workerRequest: request, workerSession: session } = get();
    if (!request || !session) return;
    const mine = ++generation;
    const current = () => generation === mine;
    set({
      workerPhase: "running",
      workerError: null,
      workerProgress: { done: 0, total: request.battery.length, label: "" },
    });
    const cap = setTimeout(() => {
      if (current() && get().workerPhase === "running") {
        generation++;
        set({ workerPhase: "error", workerError: TEXTS.tooLong, workerProgress: null });
      }
    }, remoteSettings.runCapMs);
    try {
      const result = await runBattery(tools, request, name, (done, total, task) => {
        if (current()) set({ workerProgress: { done, total, label: task.kind } });
      });
      if (!current()) return;
      await RelayClient.putResult(result, session.key);
      if (!current()) return;
      set({ workerPhase: "sent", workerProgress: null, workerResult: result });
    } catch (e) {
      if (current()) set({ workerPhase: "error", workerError: rawErrorText(e), workerProgress: null });
    } finally {
      clearTimeout(cap);
    }
  },

  createRequest: async ({ battery, note, from }) => {
    const id = newCheckId();
    const key = newCheckKey();
    const request: RemoteCheckRequest = { v: 1, id, createdAt: Date.now(), battery };
    if (note) request.note = note;
    if (from) request.from = from;
    await RelayClient.putRequest(request, key);
    const entry: InboxEntry = { id, createdAt: request.createdAt, battery, status: "waiting", key };
    if (note) entry.note = note;
    const inbox = [entry, ...get().inbox].slice(0, INBOX_LIMIT);
    set({ inbox });
    saveInbox(inbox);
    return { entry, link: buildCheckLink({ id, key }) };
  },

  pollInbox: async () => {
    const now = Date.now();
    const waiting = get().inbox.filter((e) => e.status === "waiting");
    if (!waiting.length) return;
    const changes = await Promise.all(
      waiting.map(async (entry): Promise<InboxEntry | null> => {
        if (now - entry.createdAt > EXPIRY_MS) return { ...entry, status: "error", error: TEXTS.expired, receivedAt: now };
        try {
          const value = await RelayClient.getResult(entry.id, entry.key);
          if (value === null) return null;
          const checked = validateCheckResult(value);
          if ("error" in checked) return { ...entry, status: "error", error: `Rejected: ${checked.error}`, receivedAt: now };
          return { ...entry, status: "received", result: checked.ok, receivedAt: now };
        } catch {
          return null; // tried again at the next poll
        }
      }),
    );
    const byId = new Map(changes.filter((c): c is InboxEntry => c !== null).map((c) => [c.id, c]));
    if (!byId.size) return;
    const inbox = get().inbox.map((e) => (e.status === "waiting" && byId.get(e.id)) || e);
    set({ inbox });
    saveInbox(inbox);
  },

  removeEntry: (id) => {
    const inbox = get().inbox.filter((e) => e.id !== id);
    set({ inbox });
    saveInbox(inbox);
  },

  clearReceived: () => {
    const inbox = get().inbox.filter((e) => e.status === "waiting");
    set({ inbox });
    saveInbox(inbox);
  },
}));

let polling = false;
let pollTimer: ReturnType<typeof setTimeout> | null = null;

export function startInboxPolling(intervalMs = 5_000): void {
  if (polling) return;
  polling = true;
  const cycle = async () => {
    pollTimer = null;
    if (!polling) return;
    if (typeof navigator === "undefined" || navigator.onLine !== false) {
      await RemoteCheckStore.getState()
        .pollInbox()
        .catch(() => undefined);
    }
    if (polling) pollTimer = setTimeout(cycle, intervalMs);
  };
  void cycle();
}

export function stopInboxPolling(): void {
  polling = false;
  if (pollTimer !== null) clearTimeout(pollTimer);
  pollTimer = null;
}
