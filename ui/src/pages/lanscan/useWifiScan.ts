import { useCallback, useRef } from "react";
import { useKept } from "../../kit";
import { errorText, isDesktopShell, rawErrorText } from "../../lib/bridge";
import { checkPermission, requestPermission, wifiScan } from "./commands";
import type { WifiNetwork } from "./types";

// Keys whose scan is under way.
const scanning = new Set<string>();

export type PermissionState = "pending" | "denied" | null;

const PERMISSION_ERRORS = ["location permission", "WiFi scanning requires permission"];
// A machine without a Wi-Fi adapter or driver sees no networks: the empty state, not an error.
const NO_ADAPTER_ERRORS = ["no wireless driver", "no nl80211 interface", "no wireless interface"];

/**
 * Wi-Fi scan behind the location permission: check, ask when never asked (the user
 * answers the system prompt and presses again), scan only when allowed. Its state is kept under
 * the key while the program runs, and a scan goes on when the tab is left.
 */
export function useWifiScan<T>(handle: (rows: WifiNetwork[]) => T, key: string) {
  const [result, setResult] = useKept<T | null>(`${key}.result`, null);
  const [error, setError] = useKept<string | null>(`${key}.error`, null);
  const [busy, setBusy] = useKept(`${key}.busy`, false);
  const [permission, setPermission] = useKept<PermissionState>(`${key}.permission`, null);
  const handler = useRef(handle);
  handler.current = handle;

  const scan = useCallback(async () => {
    if (!isDesktopShell() || scanning.has(key)) return;
    scanning.add(key);
    setBusy(true);
    setError(null);
    setPermission((p) => (p === "pending" ? p : null));
    try {
      const status = await checkPermission({ permission: "location" });
      if (status === "notDetermined") {
        await requestPermission({ permission: "location" });
        setPermission("pending");
        return;
      }
      if (status === "denied") {
        setPermission("denied");
        return;
      }
      setPermission(null);
      const rows = await wifiScan();
      setResult(handler.current(rows ?? []));
    } catch (e) {
      const text = rawErrorText(e);
      if (NO_ADAPTER_ERRORS.some((p) => text.includes(p))) {
        setResult(handler.current([]));
        return;
      }
      if (PERMISSION_ERRORS.some((p) => text.includes(p))) setPermission("denied");
      else setError(errorText(e));
      setResult(null);
    } finally {
      scanning.delete(key);
      setBusy(false);
    }
  }, [key, setBusy, setError, setPermission, setResult]);

  return { result, error, busy, permission, scan };
}
