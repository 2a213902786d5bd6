import { command, ignored, listOf, nullable, shape, text } from "../../lib/command";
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
const scanCommand = command<void, WifiNetwork[] | null>("wifi_scan", networks);
// The back end's answer when the machine has no wireless interface at all; an empty
// scan is an empty list.
const NO_ADAPTER = "No Wi-Fi adapter found";

/** The networks in range; no answer at all counts as none. */
export const wifiScan = (): Promise<WifiScan> =>
  scanCommand().then(
    (found) => ({ adapter: true, networks: found ?? [] }),
    (e: unknown) => {
      if (rawErrorText(e) === NO_ADAPTER) return { adapter: false, networks: [] };
      throw e;
    },
  );
export const checkPermission = command<{ permission: string }, string>("check_permission", text);
export const requestPermission = command<{ permission: string }, void>("request_permission", ignored);
export const openPrivacySettings = command<void, void>("open_privacy_settings", ignored);
