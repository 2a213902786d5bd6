import type { PaneId } from "../../features/terminal/panes";

// Each shown terminal registers how to give it the keyboard and how to type into it; the page hands the
// keyboard to the active pane only.
const focusers = new Map<PaneId, { focus: () => void; type: (data: string) => void }>();

export function registerPaneFocus(pane: PaneId, focus: () => void, type: (data: string) => void = () => undefined): () => void {
  const entry = { focus, type };
  focusers.set(pane, entry);
  return () => {
    if (focusers.get(pane) === entry) focusers.delete(pane);
  };
}

/** Gives the keyboard to the pane's terminal, when it shows one, with the keys typed before it could take them. */
export function focusPane(pane: PaneId) {
  const entry = focusers.get(pane);
  if (!entry) return;
  entry.focus();
  const keys = takeEarlyKeys();
  if (keys) entry.type(keys);
}

// Keys typed between a return to the page and the moment its active terminal can take them land on the
// page's body, where nothing reads them: they are kept, as the terminal would send them, and handed to
// that terminal in order. Keys aimed at a field are left alone. The hold ends when a terminal takes them
// or the page is left again; a loaded machine can take seconds to show the terminal, so only a terminal
// that never comes (it failed to start) ends it by time, long after any slow start.
export const EARLY_LIMIT_MS = 15_000;
const NAMED_KEYS: Record<string, string> = { Enter: "\r", Backspace: "\x7f", Tab: "\t", Escape: "\x1b" };
let early: string | null = null;
let earlyTimer: ReturnType<typeof setTimeout> | undefined;
// The page the held keys are for; leaving it drops them.
let earlyRoute: string | null = null;

function onEarlyKey(e: KeyboardEvent) {
  if (early === null || e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
  if (e.target !== document.body && e.target !== document.documentElement && e.target !== document) return;
  const data = e.key.length === 1 ? e.key : NAMED_KEYS[e.key];
  if (data === undefined) return;
  e.preventDefault();
  early += data;
}

const onRoute = (route: string) => location.hash.startsWith(`#${route}`);

function onEarlyLeave() {
  if (earlyRoute !== null && !onRoute(earlyRoute)) takeEarlyKeys();
}

function takeEarlyKeys(): string {
  const keys = early ?? "";
  early = null;
  earlyRoute = null;
  clearTimeout(earlyTimer);
  document.removeEventListener("keydown", onEarlyKey, true);
  window.removeEventListener("hashchange", onEarlyLeave);
  return keys;
}

/** From now until a terminal takes the keyboard (or `route` is left), keys typed to no field are kept. */
export function holdEarlyKeys(route: string) {
  if (early === null) {
    document.addEventListener("keydown", onEarlyKey, true);
    window.addEventListener("hashchange", onEarlyLeave);
  }
  early = early ?? "";
  earlyRoute = route;
  clearTimeout(earlyTimer);
  earlyTimer = setTimeout(takeEarlyKeys, EARLY_LIMIT_MS);
}

/**
 * Once the page is left: keys typed right after the next return to `route` are held for its terminal, when
 * `showsTerminal` says there will be one to take them; else they are the page's (Tab moves the focus).
 */
export function holdKeysOnReturn(route: string, showsTerminal: () => boolean): () => void {
  const onHash = () => {
    if (!onRoute(route)) return;
    window.removeEventListener("hashchange", onHash);
    if (showsTerminal()) holdEarlyKeys(route);
  };
  window.addEventListener("hashchange", onHash);
  return () => window.removeEventListener("hashchange", onHash);
}
