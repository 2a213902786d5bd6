import { command, ignored, listOf, nullable, shape, text } from "../../lib/command";
import type { DhcpOffer, LanDevice, WifiNetwork } from "./types";

export const lanDiscover = command<{ timeoutMs: number }, LanDevice[]>("lan_discover", listOf<LanDevice>(shape<LanDevice>({ name: text })));
export const dhcpProbe = command<{ timeoutMs: number }, DhcpOffer[]>("dhcp_probe", listOf<DhcpOffer>(shape<DhcpOffer>({ serverIp: text })));
/** The networks in range; no answer at all counts as none. */
export const wifiScan = command<void, WifiNetwork[] | null>("wifi_scan", nullable(listOf<WifiNetwork>(shape<WifiNetwork>({ ssid: text }))));
export const checkPermission = command<{ permission: string }, string>("check_permission", text);
export const requestPermission = command<{ permission: string }, void>("request_permission", ignored);
export const openPrivacySettings = command<void, void>("open_privacy_settings", ignored);
