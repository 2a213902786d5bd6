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

type StepRow = [type: ScriptStep["type"], value: string, send: string];

// Step ids are the template's prefix and the step's number.
const template = (id: string, name: string, description: string, prefix: string, rows: StepRow[]) => ({
  id,
  name,
  description,
  steps: rows.map(([type, value, send], i) => ({ id: `${prefix}${i + 1}`, type, value, send })),
});

export const TEMPLATES: AutomationScript[] = [
  template(
    "template-cisco-diag",
    "Cisco: Show Brief & Version",
    "Waits for a prompt, enters enable mode, checks interface status, and prints system version.",
    "s",
    [
      ["expect", "[>#]$", "enable"],
      ["expect", "[#]$", "show ip interface brief"],
      ["expect", "[#]$", "show version"],
    ],
  ),
  template("template-linux-info", "Linux: Diagnostic Check", "Runs standard system metrics on a Linux/Unix node.", "l", [
    ["delay", "200", "uname -a"],
    ["delay", "300", "df -h"],
    ["delay", "300", "free -m"],
  ]),
  template(
    "template-generic-interleaved",
    "Generic: Line Paste with Delay",
    "Sends commands with structured delays to avoid input buffer drops.",
    "g",
    [
      ["delay", "100", "configure terminal"],
      ["delay", "200", "interface GigabitEthernet0/1"],
      ["delay", "200", "description Connected via Vextorin Automation"],
      ["delay", "200", "exit"],
    ],
  ),
  template(
    "template-cisco-port-reset",
    "Cisco: Restart Switch Port",
    "Enters configure mode, shutdowns, and brings back GigabitEthernet0/1 to clear port errors.",
    "pr",
    [
      ["expect", "[>#]$", "enable"],
      ["expect", "[#]$", "configure terminal"],
      ["expect", "[(]config[)]#$", "interface GigabitEthernet0/1"],
      ["expect", "[(]config-if[)]#$", "shutdown"],
      ["delay", "1000", "no shutdown"],
      ["expect", "[(]config-if[)]#$", "end"],
    ],
  ),
  template(
    "template-cisco-clear-arp",
    "Cisco: Clear Switch ARP Table",
    "Clears switch dynamic ARP entries to resolve IP/MAC routing mismatch conflicts.",
    "ca",
    [
      ["expect", "[>#]$", "enable"],
      ["expect", "[#]$", "clear arp-cache"],
    ],
  ),
  template(
    "template-juniper-dhcp-renew",
    "Junos: DHCP Client Renew",
    "Commands system to release and renew dynamic IP configuration on interface ge-0/0/0.",
    "jr",
    [["expect", "[%#]$", "request system configuration renew dhcp interface ge-0/0/0"]],
  ),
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

export function stripAnsi(text: string): string {
  return text.replace(/\x1b\[[0-9;]*[A-Za-z]/g, "");
}

/** The text to type for a step: one line feed at the end unless it already ends a line. */
export function lineOf(send: string): string {
  return /[\r\n]$/.test(send) ? send : `${send}\n`;
}

export function delayMs(value: string): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}
