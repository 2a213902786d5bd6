import {
  Activity,
  Calculator,
  Gauge,
  Network,
  Radar,
  Route,
  Send,
  Server,
  Settings,
  Stethoscope,
  Terminal,
  Video,
  Waypoints,
  type LucideIcon,
} from "lucide-react";

export interface NavItem {
  to: string;
  label: string;
  icon: LucideIcon;
  desc: string;
}

// Labels and descriptions stay English in every language.
export const NAV_ITEMS: readonly NavItem[] = [
  { to: "/", label: "Health Check", icon: Activity, desc: "One-click network diagnostic" },
  { to: "/path", label: "Path Analysis", icon: Route, desc: "Continuous MTR \u2014 latency & loss per hop" },
  { to: "/speed", label: "Speed Test", icon: Gauge, desc: "Download / upload throughput via M-Lab" },
  { to: "/video", label: "Video Check", icon: Video, desc: "Conferencing readiness \u2014 device, network & platforms" },
  { to: "/discovery", label: "Switch Discovery", icon: Network, desc: "CDP / LLDP neighbor on this port" },
  { to: "/diagnostics", label: "Diagnostics", icon: Stethoscope, desc: "DNS \u00b7 ports \u00b7 TLS \u00b7 WHOIS \u00b7 WoL" },
  { to: "/scan", label: "LAN Scan", icon: Radar, desc: "Sweep \u00b7 DHCP \u00b7 mDNS/SSDP \u00b7 WiFi \u00b7 Channel Planner" },
  { to: "/devices", label: "Devices", icon: Server, desc: "SNMP \u00b7 TFTP \u00b7 Syslog/Traps" },
  { to: "/topology", label: "Topology", icon: Waypoints, desc: "Auto-map: path, neighbors & LAN hosts" },
  { to: "/tools", label: "IP Tools", icon: Calculator, desc: "Subnetting, OUI, GeoIP, config diff & QR generator" },
  { to: "/terminal", label: "Terminal", icon: Terminal, desc: "SSH / Telnet with an encrypted vault" },
  { to: "/inbox", label: "Remote checks", icon: Send, desc: "Send a check to a remote worker, collect results" },
];

export const SETTINGS_ITEM: NavItem = {
  to: "/settings",
  label: "Settings",
  icon: Settings,
  desc: "Preferences, data & updates",
};

/** The item whose route is the longest prefix of the path; Health Check when none is. */
export function findNavItem(path: string): NavItem {
  let best: NavItem | null = null;
  for (const item of [...NAV_ITEMS, SETTINGS_ITEM]) {
    const matches = item.to === "/" ? path === "/" : path.startsWith(item.to);
    if (matches && (!best || item.to.length > best.to.length)) best = item;
  }
  return best ?? NAV_ITEMS[0];
}

/** A sidebar item is active on its route and below it; "/" only on "/" itself. */
export function isNavActive(itemTo: string, path: string): boolean {
  if (itemTo === "/") return path === "/";
  return path === itemTo || path.startsWith(`${itemTo}/`);
}
