import { BUILTIN_OUI } from "./builtin";

export type OuiTable = Record<string, string>;

export interface MacInfo {
  normalized: string;
  oui: string;
  vendor: string | null;
  isMulticast: boolean;
  isLocallyAdministered: boolean;
  full: boolean;
}

export const BUILTIN_OUI_COUNT = 116;
export const OUI_DB_KEY = "vextorin-oui-db";
export const OUI_UPDATED_KEY = "vextorin-oui-updated";

// Where "manifest.json" and "oui.json.gz" are published. Unit tests never reach
// outside; a test harness may point the page elsewhere (or turn the refresh off
// with "") through window.__VX_OUI_BASE__.
export const OUI_REGISTRY_BASE = import.meta.env.MODE === "test" ? "" : "https://www.vextorin.app/oui/";
let base: string = OUI_REGISTRY_BASE;

export function setOuiRegistryBase(url: string): void {
  base = url;
}

function registryBase(): string {
  const override = (window as { __VX_OUI_BASE__?: unknown }).__VX_OUI_BASE__;
  return typeof override === "string" ? override : base;
}

let table: OuiTable = BUILTIN_OUI;
let version = 0;
const listeners = new Set<() => void>();

export function lookupVendor(oui: string): string | null {
  return Object.prototype.hasOwnProperty.call(table, oui.toUpperCase()) ? table[oui.toUpperCase()] : null;
}

export function subscribeOuiRegistry(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function ouiRegistryVersion(): number {
  return version;
}

export function ouiRegistrySize(): number {
  return Object.keys(table).length;
}

export function parseMac(text: string): MacInfo | null {
  const digits = text.replace(/[^0-9a-fA-F]/g, "").toUpperCase();
  if (digits.length !== 6 && digits.length !== 12) return null;
  const oui = digits.slice(0, 6);
  const first = parseInt(digits.slice(0, 2), 16);
  return {
    normalized: digits.match(/../g)!.join(":"),
    oui,
    vendor: lookupVendor(oui),
    isMulticast: (first & 1) !== 0,
    isLocallyAdministered: (first & 2) !== 0,
    full: digits.length === 12,
  };
}

/** A table from outside: a JSON object with at least one entry, every value text. */
export function validOuiTable(value: unknown): value is OuiTable {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const values = Object.values(value);
  return values.length > 0 && values.every((v) => typeof v === "string");
}

function parseTable(text: string): OuiTable | null {
  try {
    const value: unknown = JSON.parse(text);
    return validOuiTable(value) ? value : null;
  } catch {
    return null;
  }
}

function replaceTable(next: OuiTable): void {
  table = next;
  version += 1;
  for (const l of [...listeners]) l();
}

function readStore(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

async function gunzipText(bytes: Uint8Array<ArrayBuffer>): Promise<string> {
  // A server that sends the file with Content-Encoding already had it unpacked by the web view.
  if (bytes.length < 2 || bytes[0] !== 0x1f || bytes[1] !== 0x8b) return new TextDecoder().decode(bytes);
  const stream = new Response(bytes).body!.pipeThrough(new DecompressionStream("gzip"));
  return new Response(stream).text();
}

async function refresh(): Promise<void> {
  const stored = readStore(OUI_DB_KEY);
  const restoredTable = stored !== null ? parseTable(stored) : null;
  if (restoredTable) replaceTable(restoredTable);
  const storedStamp = readStore(OUI_UPDATED_KEY);

  const root = registryBase();
  if (!root) return;
  const url = (name: string) => new URL(name, root.endsWith("/") ? root : `${root}/`).toString();

  let manifest: { updated?: unknown; files?: unknown };
  try {
    const res = await fetch(url("manifest.json"), { cache: "no-store" });
    if (!res.ok) return;
    manifest = await res.json();
  } catch {
    return;
  }
  if (manifest === null || typeof manifest !== "object") return;
  const updated = typeof manifest.updated === "string" ? manifest.updated : null;
  if (restoredTable && updated !== null && updated === storedStamp) return;
  const files = Array.isArray(manifest.files) ? manifest.files : [];
  if (!files.some((f) => f !== null && typeof f === "object" && (f as { name?: unknown }).name === "oui.json.gz")) {
    return;
  }

  const res = await fetch(url("oui.json.gz"), { cache: "no-store" });
  if (!res.ok) return;
  const bytes = new Uint8Array(await res.arrayBuffer());
  if (bytes.length === 0) return;
  const text = await gunzipText(bytes);
  const next = parseTable(text);
  if (!next) return;
  replaceTable(next);
  try {
    localStorage.setItem(OUI_DB_KEY, text);
    if (updated !== null) localStorage.setItem(OUI_UPDATED_KEY, updated);
  } catch {
    console.warn("OUI database loaded but could not be cached (storage full?).");
  }
}

/** Restores the cached registry and looks for a newer one; never throws, never tells the user. */
export function refreshOuiRegistry(): void {
  void refreshOuiRegistryDone();
}

/** The same refresh, for callers (tests) that wait for its end. */
export function refreshOuiRegistryDone(): Promise<void> {
  return refresh().catch((e: unknown) => console.warn("OUI database refresh skipped:", e));
}

let started = false;

/** The application start's one refresh (a second mount, as in development, does nothing). */
export function startOuiRegistryRefresh(): void {
  if (started) return;
  started = true;
  refreshOuiRegistry();
}

/** Tests only: back to the built-in table. */
export function resetOuiRegistryForTests(): void {
  table = BUILTIN_OUI;
  version = 0;
  listeners.clear();
  started = false;
}
