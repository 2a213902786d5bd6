import type { SpeedResult } from "../../../lib/speed/store";
import type { AutomationScript, ScriptStep } from "../../../lib/automationScript";
import { deriveFindings, PUBLIC_RESOLVERS, type FindingKey, type HealthFinding, type HealthReport } from "../report";

export type Platform = "windows" | "mac" | "linux" | "unknown";

export interface FixParams {
  interface?: string;
  mtu?: number;
  resolvers?: string[];
}

export interface DeviceFix {
  scriptId: string;
  scriptName: string;
  needsPort: boolean;
  steps: ScriptStep[];
}

export interface RemediationFix {
  id: string;
  finding: FindingKey;
  target: "local" | "device";
  kind: "applicable" | "advisory";
  risk: "low" | "medium" | "high";
  title: string;
  description: string;
  caution?: string;
  advice?: string;
  preview?: { display: string; elevated: boolean };
  params?: FixParams;
  /** Set when the fix cannot run here: the machine has no network interface to apply it to. */
  unavailable?: "noInterface";
  device?: DeviceFix;
}

export function detectPlatform(userAgent: string, platform: string): Platform {
  const s = `${userAgent} ${platform}`.toLowerCase();
  if (s.includes("win")) return "windows";
  if (s.includes("mac")) return "mac";
  if (s.includes("linux") || s.includes("x11")) return "linux";
  return "unknown";
}

export function currentPlatform(): Platform {
  return detectPlatform(navigator.userAgent ?? "", navigator.platform ?? "");
}

const CHANGES_SETTING = "Changes a persistent system network setting.";
const DROPS_LINK = "Briefly drops your network connection.";

type Previews = [mac: string, windows: string, linux: string];

function pick(p: Platform, [mac, win, linux]: Previews): string {
  return p === "windows" ? win : p === "linux" ? linux : mac;
}

function localFixes(report: HealthReport, p: Platform) {
  // Only the interface this machine reported; without one, the fixes bound to
  // an interface are shown but cannot run.
  const found = report.interface?.trim() || null;
  const ifName = found ?? "";
  const local = (
    id: string,
    finding: FindingKey,
    risk: RemediationFix["risk"],
    title: string,
    description: string,
    caution: string | undefined,
    previews: Previews,
    elevated: boolean,
    params?: FixParams,
  ): RemediationFix => {
    const fix: RemediationFix = {
      id,
      finding,
      target: "local",
      kind: "applicable",
      risk,
      title,
      description,
      ...(caution ? { caution } : {}),
      preview: { display: pick(p, previews), elevated },
      ...(params ? { params } : {}),
    };
    if (params?.interface !== undefined && !found) {
      delete fix.preview;
      delete fix.params;
      fix.unavailable = "noInterface";
    }
    return fix;
  };
  return {
    flushDns: (f: FindingKey) =>
      local(
        "flush-dns",
        f,
        "low",
        "Flush the DNS resolver cache",
        "Clears stale or corrupted DNS records held by the OS resolver — the most common, lowest-risk remedy for name-resolution failures.",
        undefined,
        [
          "dscacheutil -flushcache; sudo killall -HUP mDNSResponder",
          "ipconfig /flushdns",
          "resolvectl flush-caches  # where systemd-resolved runs\nnscd -i hosts  # where nscd runs",
        ],
        p !== "windows",
      ),
    setDns: (f: FindingKey) =>
      local(
        "set-dns-resolver",
        f,
        "medium",
        "Switch to a public DNS resolver",
        "If flushing the cache doesn't help, pointing the adapter at a public resolver (Cloudflare 1.1.1.1 / Google 8.8.8.8) bypasses a failing ISP resolver.",
        CHANGES_SETTING,
        [
          'networksetup -setdnsservers "<service>" 1.1.1.1 8.8.8.8',
          `netsh interface ipv4 set dns name="${ifName}" static 1.1.1.1`,
          `resolvectl dns ${ifName} 1.1.1.1 8.8.8.8`,
        ],
        true,
        { interface: ifName, resolvers: [...PUBLIC_RESOLVERS] },
      ),
    renewDhcp: (f: FindingKey) =>
      local(
        "renew-dhcp",
        f,
        "medium",
        "Renew the DHCP lease",
        "Releases and re-requests an address from the DHCP server.",
        DROPS_LINK,
        [
          `ipconfig set ${ifName} DHCP`,
          "ipconfig /release && ipconfig /renew",
          `nmcli device connect ${ifName}  # where NetworkManager manages ${ifName}\n` +
            `networkctl renew ${ifName}  # where systemd-networkd does\n` +
            `dhclient -r ${ifName}; dhclient ${ifName}  # otherwise`,
        ],
        true,
        { interface: ifName },
      ),
    resetInterface: (f: FindingKey) =>
      local(
        "reset-interface",
        f,
        "medium",
        "Reset the network interface",
        "Cycles the adapter down and up to clear a wedged link.",
        DROPS_LINK,
        [
          `ifconfig ${ifName} down && ifconfig ${ifName} up`,
          `netsh interface set interface name="${ifName}" admin=disabled & netsh interface set interface name="${ifName}" admin=enabled`,
          `ip link set ${ifName} down && ip link set ${ifName} up`,
        ],
        true,
        { interface: ifName },
      ),
    setMtu: (f: FindingKey, mtu: number) =>
      local(
        "set-mtu",
        f,
        "medium",
        `Clamp the interface MTU to ${mtu}`,
        "Matches the adapter MTU to the discovered path MTU so packets aren't fragmented along a tunnelled egress.",
        CHANGES_SETTING,
        [
          `networksetup -setMTU ${ifName} ${mtu}`,
          `netsh interface ipv4 set subinterface "${ifName}" mtu=${mtu} store=persistent`,
          `ip link set ${ifName} mtu ${mtu}`,
        ],
        true,
        { interface: ifName, mtu },
      ),
  };
}

const ADVICE: Partial<Record<FindingKey, [title: string, description: string, advice: string]>> = {
  "weak-wifi": [
    "Improve the WiFi signal",
    "A weak RSSI causes frame loss and rate throttling — there's no software fix.",
    "Move closer to the access point, switch to a wired connection, or pick a less congested 5/6 GHz channel.",
  ],
  "half-duplex": [
    "Resolve the duplex mismatch",
    "A half-duplex link causes collisions under load. Forcing duplex varies by NIC/switch and is too risky to auto-apply.",
    "Force full-duplex on the adapter and confirm the switch port isn't pinned to half-duplex; inspect the patch cable.",
  ],
  "link-errors": [
    "Clear physical-layer errors",
    "Input/output errors or collisions point to a bad cable, interference, or a faulty transceiver.",
    "Replace the patch cable to the wall jack/switch if restarting the port doesn't clear the errors.",
  ],
  "high-latency": [
    "Locate the latency source",
    "High latency is upstream of a local config change — find where it starts before acting.",
    "Run a Path Analysis (MTR) trace to 1.1.1.1 to find the first hop where latency spikes.",
  ],
  "high-ttfb": [
    "Investigate slow server response",
    "A high TTFB with low DNS/connect times is server- or CDN-side, not a local fault.",
    "Compare TTFB to other endpoints, and check CDN cache status (e.g. CF-Cache-Status) for the target.",
  ],
  "high-retransmits": [
    "Reduce packet loss",
    "TCP retransmissions indicate loss on the physical link, forcing re-sends and cutting throughput.",
    "Swap the Ethernet cable and check switch-port error counters if restarting the port doesn't help.",
  ],
};

function advisory(finding: FindingKey): RemediationFix {
  const [title, description, advice] = ADVICE[finding]!;
  return { id: "advisory", finding, target: "local", kind: "advisory", risk: "low", title, description, advice };
}

const step = (id: string, type: ScriptStep["type"], value: string, send: string): ScriptStep => ({ id, type, value, send });

function restartSwitchPort(finding: FindingKey): RemediationFix {
  return {
    id: "restart-switch-port",
    finding,
    target: "device",
    kind: "applicable",
    risk: "high",
    title: "Restart the switch port",
    description: "Bounces the switch interface (shutdown / no shutdown) to clear error counters and re-sync the link.",
    caution: "Runs configuration commands on a live network device, and briefly drops that port.",
    device: {
      scriptId: "remediation-restart-switch-port",
      scriptName: "Remediation: Restart switch port",
      needsPort: true,
      steps: [
        step("pr1", "expect", "[>#]$", "enable"),
        step("pr2", "expect", "[#]$", "configure terminal"),
        step("pr3", "expect", "[(]config[)]#$", "interface {{port}}"),
        step("pr4", "expect", "[(]config-if[)]#$", "shutdown"),
        step("pr5", "delay", "1000", "no shutdown"),
        step("pr6", "expect", "[(]config-if[)]#$", "end"),
      ],
    },
  };
}

function clearArpCache(finding: FindingKey): RemediationFix {
  return {
    id: "clear-arp-cache",
    finding,
    target: "device",
    kind: "applicable",
    risk: "medium",
    title: "Clear the device ARP cache",
    description: "Flushes the switch/router dynamic ARP entries to clear stale IP↔MAC mappings.",
    caution: "Runs a command on a live network device.",
    device: {
      scriptId: "remediation-clear-arp-cache",
      scriptName: "Remediation: Clear ARP cache",
      needsPort: false,
      steps: [step("ca1", "expect", "[>#]$", "enable"), step("ca2", "expect", "[#]$", "clear arp-cache")],
    },
  };
}

export function fixesFor(finding: FindingKey, report: HealthReport, p: Platform): RemediationFix[] {
  const l = localFixes(report, p);
  switch (finding) {
    case "dns-fail":
      return [l.flushDns(finding), l.setDns(finding)];
    case "offline":
      return [l.renewDhcp(finding), l.resetInterface(finding)];
    case "restricted-mtu":
      return [l.setMtu(finding, report.pmtu ?? 1500)];
    case "link-errors":
      return [restartSwitchPort(finding), clearArpCache(finding), advisory(finding)];
    case "high-latency":
      return [clearArpCache(finding), advisory(finding)];
    case "high-retransmits":
      return [restartSwitchPort(finding), advisory(finding)];
    default:
      return [advisory(finding)];
  }
}

export interface CatalogueEntry {
  finding: HealthFinding;
  fixes: RemediationFix[];
}

export function catalogueFor(
  report: HealthReport | null,
  error: string | null,
  speed: SpeedResult | null,
  p: Platform = currentPlatform(),
): CatalogueEntry[] {
  if (error || !report) return [];
  return deriveFindings(report, speed).map((finding) => ({ finding, fixes: fixesFor(finding.key, report, p) }));
}

export function hasApplicableFix(entry: CatalogueEntry | undefined): boolean {
  return !!entry && entry.fixes.some((f) => f.kind === "applicable");
}

export type PortProblem = "portEmpty" | "portTooLong" | "portChars";

/** What is wrong with an entered port (a language key under "health.fix."), or null. */
export function portProblem(raw: string): PortProblem | null {
  const port = raw.trim();
  if (port === "") return "portEmpty";
  if (port.length > 64) return "portTooLong";
  // the port is typed into a device console: nothing that could start another command
  if (!/^[A-Za-z0-9 /._:-]+$/.test(port)) return "portChars";
  return null;
}

export function buildDeviceScript(fix: RemediationFix, port: string): AutomationScript {
  const d = fix.device!;
  return {
    id: d.scriptId,
    name: d.needsPort ? `${d.scriptName} (${port})` : d.scriptName,
    description: fix.description,
    steps: d.steps.map((s) => ({ ...s, send: s.send.split("{{port}}").join(port) })),
  };
}

export function sentLines(script: AutomationScript): string {
  return script.steps
    .map((s) => s.send)
    .filter((s) => s !== "")
    .join("; ");
}
