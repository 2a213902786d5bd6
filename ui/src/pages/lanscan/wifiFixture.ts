import type { WifiNetwork } from "./types";

/** A scanned network for tests: only what a case names is filled in. */
export const wifi = (ssid: string, signal: number | null, extra: Partial<WifiNetwork> = {}): WifiNetwork => ({
  ssid,
  bssid: null,
  channel: null,
  signal,
  security: null,
  band: null,
  ...extra,
});
