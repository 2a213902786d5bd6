import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, isDesktopShell, rawErrorText } from "../../lib/bridge";
import { checkPermission, requestPermission, wifiScan } from "./commands";
import type { WifiNetwork } from "./types";

export type PermissionState = "pending" | "denied" | null;

const PERMISSION_ERRORS = ["location permission", "WiFi scanning requires permission"];
// A machine without a Wi-Fi adapter or driver sees no networks: the empty state, not an error.
const NO_ADAPTER_ERRORS = ["no wireless driver", "no nl80211 interface", "no wireless interface"];

/**
 * Wi-Fi scan behind the location permission: check, ask when never asked (the user
 * answers the system prompt and presses again), scan only when allowed.
 */
export function useWifiScan<T>(handle: (rows: WifiNetwork[]) => T) {
  const [result, setResult] = useState<T | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [permission, setPermission] = useState<PermissionState>(null);
  const running = useRef(false);
  const alive = useRef(true);
  const handler = useRef(handle);
  handler.current = handle;
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const scan = useCallback(async () => {
    if (!isDesktopShell() || running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    setPermission((p) => (p === "pending" ? p : null));
    try {
      const status = await checkPermission({ permission: "location" });
      if (status === "notDetermined") {
        await requestPermission({ permission: "location" });
        if (alive.current) setPermission("pending");
        return;
      }
      if (status === "denied") {
        if (alive.current) setPermission("denied");
        return;
      }
      if (alive.current) setPermission(null);
      const rows = await wifiScan();
      if (alive.current) setResult(handler.current(rows ?? []));
    } catch (e) {
      if (!alive.current) return;
      const text = rawErrorText(e);
      if (NO_ADAPTER_ERRORS.some((p) => text.includes(p))) {
        setResult(handler.current([]));
        return;
      }
      if (PERMISSION_ERRORS.some((p) => text.includes(p))) setPermission("denied");
      else setError(errorText(e));
      setResult(null);
    } finally {
      running.current = false;
      if (alive.current) setBusy(false);
    }
  }, []);

  return { result, error, busy, permission, scan };
}
