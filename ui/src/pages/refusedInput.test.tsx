import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactElement } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n, LocaleStore } from "../i18n";
import { installFakeBridge } from "../testing/fakeBridge";
import DevicesPage from "./devices/DevicesPage";
import { SnmpStore } from "./devices/SnmpTab";
import { PingStore } from "../features/ping/store";
import DiagnosticsPage from "./diagnostics/DiagnosticsPage";
import LanScanPage from "./lanscan/LanScanPage";
import MtrPage from "./mtr/MtrPage";

initI18n();

const initialSnmp = SnmpStore.getState();
const initialPing = PingStore.getState();
afterEach(() => {
  cleanup();
  act(() => LocaleStore.getState().setLocale("en"));
  delete window.__VEXTORIN__;
  SnmpStore.setState(initialSnmp, true);
  PingStore.setState(initialPing, true);
  vi.restoreAllMocks();
});

const routed = (page: ReactElement) => () => <MemoryRouter>{page}</MemoryRouter>;
const lanScan = routed(<LanScanPage />);
const devices = routed(<DevicesPage />);
const diagnostics = () => <DiagnosticsPage />;

interface Case {
  form: string;
  page: () => ReactElement;
  tab?: string;
  /** Fields by label and what is typed into each ("" leaves it empty). */
  fill: Array<[string, string]>;
  /** The button pressed; none where the form disables its button instead. */
  press?: string;
  /** The command the form would have run: it is never called. */
  runs: string;
  english: string;
  german: string;
}

// Each form and the values it cannot take: refused in the page's language before anything runs,
// never swapped for a default.
const CASES: Case[] = [
  {
    form: "sweep, a port out of range",
    page: lanScan,
    fill: [["Probe ports (optional)", "0,70000"]],
    press: "Sweep",
    runs: "subnet_sweep",
    english: "Ports must be 1–65535: 0",
    german: "Ports müssen zwischen 1 und 65535 liegen: 0",
  },
  {
    form: "sweep, a port that is no number",
    page: lanScan,
    fill: [["Probe ports (optional)", "22, http"]],
    press: "Sweep",
    runs: "subnet_sweep",
    english: "Invalid port: http",
    german: "Ungültiger Port: http",
  },
  {
    form: "sweep, a range where a list is asked",
    page: lanScan,
    fill: [["Probe ports (optional)", "80-90"]],
    press: "Sweep",
    runs: "subnet_sweep",
    english: "Invalid port: 80-90",
    german: "Ungültiger Port: 80-90",
  },
  {
    form: "TFTP, a relative folder",
    page: devices,
    tab: "TFTP Server",
    fill: [["Serve directory", "tftproot"]],
    press: "Start server",
    runs: "tftp_start",
    english: "Enter the folder as an absolute path, starting with /.",
    german: "Geben Sie den Ordner als absoluten Pfad an, beginnend mit /.",
  },
  {
    form: "TFTP, no folder",
    page: devices,
    tab: "TFTP Server",
    fill: [["Serve directory", "   "]],
    press: "Start server",
    runs: "tftp_start",
    english: "Choose a directory to serve from.",
    german: "Wählen Sie ein Verzeichnis zum Bereitstellen.",
  },
  {
    form: "TFTP, a port out of range",
    page: devices,
    tab: "TFTP Server",
    fill: [
      ["Serve directory", "/srv/tftp"],
      ["Port", "0"],
    ],
    press: "Start server",
    runs: "tftp_start",
    english: "Port must be 1–65535.",
    german: "Der Port muss zwischen 1 und 65535 liegen.",
  },
  {
    form: "SNMP, an emptied community",
    page: devices,
    fill: [
      ["Agent host (IP)", "127.0.0.1"],
      ["Community", ""],
    ],
    press: "Walk",
    runs: "snmp_walk",
    english: "Enter the community string",
    german: "Geben Sie die Community ein",
  },
  {
    form: "SNMP, a community of blanks",
    page: devices,
    fill: [
      ["Agent host (IP)", "127.0.0.1"],
      ["Community", "  "],
    ],
    press: "Get",
    runs: "snmp_get",
    english: "Enter the community string",
    german: "Geben Sie die Community ein",
  },
  {
    form: "syslog, a port out of range",
    page: devices,
    tab: "Syslog",
    fill: [["Listen port", "70000"]],
    press: "Start receiver",
    runs: "syslog_start",
    english: "Port must be 1–65535.",
    german: "Der Port muss zwischen 1 und 65535 liegen.",
  },
  {
    form: "port scan, no target",
    page: diagnostics,
    tab: "Port Scan",
    fill: [["Target host or IP", ""]],
    press: "Scan",
    runs: "port_scan",
    english: "Enter a target host or IP",
    german: "Geben Sie einen Zielhost oder eine IP ein",
  },
  {
    form: "DNS propagation, no name",
    page: diagnostics,
    tab: "DNS Propagation",
    fill: [["Hostname", ""]],
    press: "Check Propagation",
    runs: "dns_lookup",
    english: "Enter a hostname or IP to look up",
    german: "Geben Sie einen Hostnamen oder eine IP zum Nachschlagen ein",
  },
  {
    form: "TLS, a port out of range",
    page: diagnostics,
    tab: "TLS / SSL",
    fill: [["Port", "70000"]],
    press: "Check",
    runs: "tls_inspect",
    english: "Port must be between 1 and 65535",
    german: "Der Port muss zwischen 1 und 65535 liegen",
  },
  {
    form: "ping, a count that is no number",
    page: diagnostics,
    tab: "Ping",
    fill: [["Count", "4x"]],
    runs: "start_ping",
    english: "Enter a whole number from 0 to",
    german: "Geben Sie eine ganze Zahl von 0 bis",
  },
  {
    form: "path analysis, a TTL of 0",
    page: routed(<MtrPage />),
    fill: [["Max TTL", "0"]],
    runs: "start_mtr",
    english: "Enter a whole number from 1 to",
    german: "Geben Sie eine ganze Zahl von 1 bis",
  },
  {
    form: "DNS, a name with a space",
    page: diagnostics,
    tab: "DNS",
    fill: [["Hostname", "exa mple.test"]],
    press: "Lookup",
    runs: "dns_lookup",
    english: "“exa mple.test” is not a host name or IP address",
    german: "„exa mple.test“ ist weder ein Hostname noch eine IP-Adresse",
  },
  {
    form: "DNS, an address with a zone",
    page: diagnostics,
    tab: "DNS",
    fill: [["Hostname", "fe80::1%eth1"]],
    press: "Lookup",
    runs: "dns_lookup",
    english: "“fe80::1%eth1” carries an interface zone",
    german: "„fe80::1%eth1“ enthält eine Schnittstellenzone",
  },
  {
    form: "DNS, a nameserver that is no host",
    page: diagnostics,
    tab: "DNS",
    fill: [
      ["Hostname", "example.test"],
      ["Custom nameserver (optional)", "1.1.1.1;"],
    ],
    press: "Lookup",
    runs: "dns_lookup",
    english: "“1.1.1.1;” is not a host name or IP address",
    german: "„1.1.1.1;“ ist weder ein Hostname noch eine IP-Adresse",
  },
  {
    form: "DNS propagation, a name with a space",
    page: diagnostics,
    tab: "DNS Propagation",
    fill: [["Hostname", "exa mple.test"]],
    press: "Check Propagation",
    runs: "dns_lookup",
    english: "“exa mple.test” is not a host name or IP address",
    german: "„exa mple.test“ ist weder ein Hostname noch eine IP-Adresse",
  },
  {
    form: "WHOIS, a name with a slash",
    page: diagnostics,
    tab: "WHOIS",
    fill: [["Domain or IP", "example.test/x"]],
    press: "Lookup",
    runs: "whois_lookup",
    english: "“example.test/x” is not a host name or IP address",
    german: "„example.test/x“ ist weder ein Hostname noch eine IP-Adresse",
  },
  {
    form: "TLS, a host with a port typed in",
    page: diagnostics,
    tab: "TLS / SSL",
    fill: [["Host", "tls.example.test:443"]],
    press: "Check",
    runs: "tls_inspect",
    english: "“tls.example.test:443” is not a host name or IP address",
    german: "„tls.example.test:443“ ist weder ein Hostname noch eine IP-Adresse",
  },
  {
    form: "path analysis, an address with a zone (its probes carry none)",
    page: routed(<MtrPage />),
    fill: [["Target host or IP", "fe80::1%eth1"]],
    press: "Start",
    runs: "start_mtr",
    english: "“fe80::1%eth1” carries an interface zone",
    german: "„fe80::1%eth1“ enthält eine Schnittstellenzone",
  },
  {
    form: "ping, a name with a space",
    page: diagnostics,
    tab: "Ping",
    fill: [["Target Host or IP", "exa mple.test"]],
    press: "Start Ping",
    runs: "start_ping",
    english: "“exa mple.test” is not a host name or IP address",
    german: "„exa mple.test“ ist weder ein Hostname noch eine IP-Adresse",
  },
  {
    form: "traceroute, a label that ends in a hyphen",
    page: diagnostics,
    tab: "Traceroute",
    fill: [["Target host or IP", "router-.example.test"]],
    press: "Trace",
    runs: "start_mtr",
    english: "“router-.example.test” is not a host name or IP address",
    german: "„router-.example.test“ ist weder ein Hostname noch eine IP-Adresse",
  },
  {
    form: "path analysis, a name with a space",
    page: routed(<MtrPage />),
    fill: [["Target host or IP", "exa mple.test"]],
    press: "Start",
    runs: "start_mtr",
    english: "“exa mple.test” is not a host name or IP address",
    german: "„exa mple.test“ ist weder ein Hostname noch eine IP-Adresse",
  },
  {
    form: "SNMP, an agent with a zone",
    page: devices,
    fill: [["Agent host (IP)", "fe80::1%eth1"]],
    press: "Walk",
    runs: "snmp_walk",
    english: "“fe80::1%eth1” carries an interface zone",
    german: "„fe80::1%eth1“ enthält eine Schnittstellenzone",
  },
];

describe("a value a form cannot take", () => {
  it.each(CASES)("$form: refused in the page's language, nothing sent", async (c) => {
    const fake = installFakeBridge((cmd) => (cmd === "list_interfaces" ? [] : null));
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(c.page());
    if (c.tab) await userEvent.click(await screen.findByRole("tab", { name: c.tab }));
    for (const [label, text] of c.fill) {
      const field = await screen.findByLabelText(label);
      await userEvent.clear(field);
      if (text) await userEvent.type(field, text);
    }
    if (c.press) await userEvent.click((await screen.findAllByRole("button", { name: c.press }))[0]);
    expect((await screen.findAllByText(new RegExp(c.english))).length).toBeGreaterThan(0);

    act(() => LocaleStore.getState().setLocale("de"));
    expect((await screen.findAllByText(new RegExp(c.german))).length).toBeGreaterThan(0);
    expect(fake.calls.map((call) => call.cmd)).not.toContain(c.runs);
  });
});
