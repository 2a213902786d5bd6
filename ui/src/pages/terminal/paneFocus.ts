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
// that terminal in order. Keys aimed at a field are left alone.
const EARLY_LIMIT_MS = 3000;
const NAMED_KEYS: Record<string, string> = { Enter: "\r", Backspace: "\x7f", Tab: "\t", Escape: "\x1b" };
let early: string | null = null;
let earlyTimer: ReturnType<typeof setTimeout> | undefined;

function onEarlyKey(e: KeyboardEvent) {
  if (early === null || e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
  if (e.target !== document.body && e.target !== document.documentElement && e.target !== document) return;
  const data = e.key.length === 1 ? e.key : NAMED_KEYS[e.key];
  if (data === undefined) return;
  e.preventDefault();
  early += data;
}

function takeEarlyKeys(): string {
  const keys = early ?? "";
  early = null;
  clearTimeout(earlyTimer);
  document.removeEventListener("keydown", onEarlyKey, true);
  return keys;
}

/** From now until a terminal takes the keyboard (or a few seconds pass), keys typed to no field are kept. */
export function holdEarlyKeys() {
  if (early === null) document.addEventListener("keydown", onEarlyKey, true);
  early = early ?? "";
  clearTimeout(earlyTimer);
  earlyTimer = setTimeout(takeEarlyKeys, EARLY_LIMIT_MS);
}

/**
 * Once the page is left: keys typed right after the next return to `route` are held for its terminal, when
 * `showsTerminal` says there will be one to take them; else they are the page's (Tab moves the focus).
 */
export function holdKeysOnReturn(route: string, showsTerminal: () => boolean): () => void {
  const onHash = () => {
    if (!location.hash.startsWith(`#${route}`)) return;
    window.removeEventListener("hashchange", onHash);
    if (showsTerminal()) holdEarlyKeys();
  };
  window.addEventListener("hashchange", onHash);
  return () => window.removeEventListener("hashchange", onHash);
}
