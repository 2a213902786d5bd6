import { useSyncExternalStore } from "react";
import { ouiRegistryVersion, parseMac, subscribeOuiRegistry } from "../../features/oui/registry";

/** Redraws the caller when the OUI table is replaced, so vendor names fill in. */
export function useOuiVersion(): number {
  return useSyncExternalStore(subscribeOuiRegistry, ouiRegistryVersion, ouiRegistryVersion);
}

export function vendorOf(mac: string | null | undefined): string | null {
  return mac ? (parseMac(mac)?.vendor ?? null) : null;
}
