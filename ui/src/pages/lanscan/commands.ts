import { command, ignored, listOf, nullable, shape, text, type Check } from "../../lib/command";
import { rawErrorText } from "../../lib/bridge";
import type { DhcpOffer, LanDevice, WifiNetwork } from "./types";

export const lanDiscover = command<{ timeoutMs: number }, LanDevice[]>("lan_discover", listOf<LanDevice>(shape<LanDevice>({ name: text })));
export const dhcpProbe = command<{ timeoutMs: number }, DhcpOffer[]>("dhcp_probe", listOf<DhcpOffer>(shape<DhcpOffer>({ serverIp: text })));
/** A scan's networks, or that there is no Wi-Fi adapter to scan with (not an empty scan). */
export interface WifiScan {
  adapter: boolean;
  networks: WifiNetwork[];
}

const networks = nullable(listOf<WifiNetwork>(shape<WifiNetwork>({ ssid: text })));
// The back end tells a machine with no adapter apart from an empty scan, by an answer
// {"adapter": false} or by one of these error texts; every shape it may take is read here.
const NO_ADAPTER_ERRORS = ["no wireless driver", "no nl80211 interface", "no wireless interface", "no Wi-Fi adapter"];
const scanReply: Check<WifiScan> = (value, at) => {
  if (value !== null && typeof value === "object" && !Array.isArray(value) && (value as { adapter?: unknown }).adapter === false) {
    return { adapter: false, networks: [] };
  }
  return { adapter: true, networks: networks(value, at) ?? [] };
};
const scanCommand = command<void, WifiScan>("wifi_scan", scanReply);

/** The networks in range; no answer at all counts as none. */
export const wifiScan = (): Promise<WifiScan> =>
  scanCommand().catch((e: unknown) => {
    if (NO_ADAPTER_ERRORS.some((p) => rawErrorText(e).includes(p))) return { adapter: false, networks: [] };
    throw e;
  });
export const checkPermission = command<{ permission: string }, string>("check_permission", text);
export const requestPermission = command<{ permission: string }, void>("request_permission", ignored);
export const openPrivacySettings = command<void, void>("open_privacy_settings", ignored);
