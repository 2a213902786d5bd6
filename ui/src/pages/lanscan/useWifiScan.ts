import { useCallback, useRef } from "react";
import { useKept, useRun } from "../../kit";
import { isDesktopShell, rawErrorText } from "../../lib/bridge";
import { checkPermission, requestPermission, wifiScan } from "./commands";
import type { WifiNetwork } from "./types";
import { useFailureText } from "../../i18n/failure";

// Keys whose scan is under way.
const scanning = new Set<string>();

export type PermissionState = "pending" | "denied" | null;

const PERMISSION_ERRORS = ["location permission", "WiFi scanning requires permission"];

/**
 * Wi-Fi scan behind the location permission: check, ask when never asked (the user
 * answers the system prompt and presses again), scan only when allowed. Its state is kept under
 * the key while the program runs, and a scan goes on when the tab is left.
 */
export function useWifiScan<T>(handle: (rows: WifiNetwork[], noAdapter: boolean) => T, key: string) {
  const { result, failure, busy, run } = useRun<T>(key);
  const error = useFailureText(failure);
  const [permission, setPermission] = useKept<PermissionState>(`${key}.permission`, null);
  const handler = useRef(handle);
  handler.current = handle;
  const shown = useRef(result);
  shown.current = result;

  const scan = useCallback(async () => {
    if (!isDesktopShell() || scanning.has(key)) return;
    scanning.add(key);
    setPermission((p) => (p === "pending" ? p : null));
    // Until the permission is granted the networks on screen stay as they are.
    const before = shown.current;
    try {
      await run(async () => {
        try {
          const status = await checkPermission({ permission: "location" });
          if (status === "notDetermined") {
            await requestPermission({ permission: "location" });
            setPermission("pending");
            return before;
          }
          if (status === "denied") {
            setPermission("denied");
            return before;
          }
          setPermission(null);
          // A machine without a Wi-Fi adapter says so: not an empty scan, not an error.
          const { adapter, networks } = await wifiScan();
          return handler.current(networks, !adapter);
        } catch (e) {
          const text = rawErrorText(e);
          if (!PERMISSION_ERRORS.some((p) => text.includes(p))) throw e;
          setPermission("denied");
          return null;
        }
      });
    } finally {
      scanning.delete(key);
    }
  }, [key, run, setPermission]);

  return { result, error, busy, permission, scan };
}
