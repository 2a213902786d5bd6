// Automation scripts: built-in templates and the user's own, kept in local storage.
export interface ScriptStep {
  id: string;
  type: "expect" | "delay";
  value: string;
  send: string;
}

export interface AutomationScript {
  id: string;
  name: string;
  description: string;
  steps: ScriptStep[];
}

export const SCRIPTS_KEY = "vextorin_automation_scripts";
export const EXPECT_BUFFER_LIMIT = 8 * 1024;

const e = (id: string, value: string, send: string): ScriptStep => ({ id, type: "expect", value, send });
const d = (id: string, value: string, send: string): ScriptStep => ({ id, type: "delay", value, send });

export const TEMPLATES: AutomationScript[] = [
  {
    id: "template-cisco-diag",
    name: "Cisco: Show Brief & Version",
    description: "Waits for a prompt, enters enable mode, checks interface status, and prints system version.",
    steps: [e("s1", "[>#]$", "enable"), e("s2", "[#]$", "show ip interface brief"), e("s3", "[#]$", "show version")],
  },
  {
    id: "template-linux-info",
    name: "Linux: Diagnostic Check",
    description: "Runs standard system metrics on a Linux/Unix node.",
    steps: [d("l1", "200", "uname -a"), d("l2", "300", "df -h"), d("l3", "300", "free -m")],
  },
  {
    id: "template-generic-interleaved",
    name: "Generic: Line Paste with Delay",
    description: "Sends commands with structured delays to avoid input buffer drops.",
    steps: [
      d("g1", "100", "configure terminal"),
      d("g2", "200", "interface GigabitEthernet0/1"),
      d("g3", "200", "description Connected via Vextorin Automation"),
      d("g4", "200", "exit"),
    ],
  },
  {
    id: "template-cisco-port-reset",
    name: "Cisco: Restart Switch Port",
    description: "Enters configure mode, shutdowns, and brings back GigabitEthernet0/1 to clear port errors.",
    steps: [
      e("pr1", "[>#]$", "enable"),
      e("pr2", "[#]$", "configure terminal"),
      e("pr3", "[(]config[)]#$", "interface GigabitEthernet0/1"),
      e("pr4", "[(]config-if[)]#$", "shutdown"),
      d("pr5", "1000", "no shutdown"),
      e("pr6", "[(]config-if[)]#$", "end"),
    ],
  },
  {
    id: "template-cisco-clear-arp",
    name: "Cisco: Clear Switch ARP Table",
    description: "Clears switch dynamic ARP entries to resolve IP/MAC routing mismatch conflicts.",
    steps: [e("ca1", "[>#]$", "enable"), e("ca2", "[#]$", "clear arp-cache")],
  },
  {
    id: "template-juniper-dhcp-renew",
    name: "Junos: DHCP Client Renew",
    description: "Commands system to release and renew dynamic IP configuration on interface ge-0/0/0.",
    steps: [e("jr1", "[%#]$", "request system configuration renew dhcp interface ge-0/0/0")],
  },
];

export function loadStoredScripts(): AutomationScript[] {
  let raw: string | null = null;
  try {
    raw = localStorage.getItem(SCRIPTS_KEY);
  } catch {
    raw = null;
  }
  if (raw === null) return structuredClone(TEMPLATES);
  try {
    const parsed: unknown = JSON.parse(raw);
    if (Array.isArray(parsed)) return parsed as AutomationScript[];
  } catch {
    // fall through to the templates
  }
  return structuredClone(TEMPLATES);
}

export function storeScripts(scripts: AutomationScript[]): void {
  try {
    localStorage.setItem(SCRIPTS_KEY, JSON.stringify(scripts));
  } catch {
    // storage full or refused: the list still holds for this run
  }
}

export function newScriptId(): string {
  let s = "";
  while (s.length < 7) s += Math.random().toString(36).slice(2);
  return `custom-${s.slice(0, 7)}`;
}

const CSI = /\x1b\[[0-9;]*[A-Za-z]/g;

export function stripAnsi(text: string): string {
  return text.replace(CSI, "");
}

/** The text to type for a step: one line feed at the end unless it already ends a line. */
export function lineOf(send: string): string {
  return /[\r\n]$/.test(send) ? send : `${send}\n`;
}

export function delayMs(value: string): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}
