import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactElement } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n, LocaleStore } from "../i18n";
import { installFakeBridge } from "../testing/fakeBridge";
import { BeamDialog } from "../features/beam/BeamDialog";
import { RelayClient } from "../features/remote/relay";
import SpeedTest from "../features/speed/SpeedTest";
import { setSpeedClient } from "../lib/speed/client";
import DevicesPage from "./devices/DevicesPage";
import DiagnosticsPage from "./diagnostics/DiagnosticsPage";
import DiscoveryPage from "./discovery/DiscoveryPage";
import { RequestCheckDialog } from "./inbox/RequestCheckDialog";
import LanScanPage from "./lanscan/LanScanPage";
import MtrPage from "./mtr/MtrPage";
import SettingsPage from "./settings/SettingsPage";
import ToolsPage from "./tools/ToolsPage";
import TopologyPage from "./topology/TopologyPage";

initI18n();

afterEach(() => {
  act(() => LocaleStore.getState().setLocale("en"));
  delete window.__VEXTORIN__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setSpeedClient();
});

const routed = (page: ReactElement) => () => <MemoryRouter>{page}</MemoryRouter>;
const diagnostics = () => <DiagnosticsPage />;

// The back end refuses every call with a text the error table knows.
const REFUSED = "Host is required";
const REFUSED_DE = "Ein Host ist erforderlich";

interface Case {
  name: string;
  page: () => ReactElement;
  tab?: string;
  /** A field to type into first: its label and the text. */
  fill?: [string, string];
  press?: string;
  setup?: () => void;
  /** Calls that answer instead of failing. */
  answers?: Record<string, unknown>;
  english: string;
  german: string;
}

const CASES: Case[] = [
  { name: "DNS", page: diagnostics, press: "Lookup", english: REFUSED, german: REFUSED_DE },
  { name: "ping", page: diagnostics, tab: "Ping", press: "Start Ping", english: REFUSED, german: REFUSED_DE },
  { name: "traceroute", page: diagnostics, tab: "Traceroute", press: "Trace", english: REFUSED, german: REFUSED_DE },
  { name: "DNS propagation", page: diagnostics, tab: "DNS Propagation", press: "Check Propagation", english: REFUSED, german: REFUSED_DE },
  { name: "port scan", page: diagnostics, tab: "Port Scan", press: "Scan", english: REFUSED, german: REFUSED_DE },
  {
    name: "Wake-on-LAN",
    page: diagnostics,
    tab: "Wake-on-LAN",
    fill: ["Target MAC address", "00:1A:2B:3C:4D:5E"],
    press: "Send magic packet",
    english: REFUSED,
    german: REFUSED_DE,
  },
  {
    name: "Wi-Fi scan",
    page: routed(<LanScanPage />),
    tab: "WiFi",
    press: "Scan",
    answers: { list_interfaces: [], check_permission: "notRequired" },
    english: REFUSED,
    german: REFUSED_DE,
  },
  {
    name: "BGP",
    page: routed(<ToolsPage />),
    tab: "BGP / ASN",
    press: "Lookup",
    english: "Failed to query RIPE Stat API. Please verify the host/ASN or check your connection.",
    german: "Abfrage der RIPE-Stat-API fehlgeschlagen. Bitte Host/ASN prüfen oder die Verbindung kontrollieren.",
  },
  {
    name: "IP detection",
    page: routed(<ToolsPage />),
    tab: "IP Inspector",
    press: "Detect My IP",
    english: "Could not reach the ipify echo service.",
    german: "Der Echo-Dienst ipify ist nicht erreichbar.",
  },
  {
    name: "path analysis",
    page: routed(<MtrPage />),
    fill: ["Target host or IP", "127.0.0.1"],
    press: "Start",
    english: REFUSED,
    german: REFUSED_DE,
  },
  { name: "switch discovery", page: routed(<DiscoveryPage />), press: "Start listening", english: REFUSED, german: REFUSED_DE },
  {
    name: "speed test",
    page: routed(<SpeedTest />),
    setup: () => setSpeedClient(() => Promise.reject(new TypeError("Failed to fetch"))),
    press: "Start speed test",
    english: "Could not reach the M-Lab locate service",
    german: "Der Standortdienst von M-Lab ist nicht erreichbar",
  },
  {
    name: "beam",
    page: () => <BeamDialog type="diagnostics" payload="{}" onClose={() => {}} onImport={() => {}} />,
    tab: "Receive Payload",
    press: "Scan for Nearby Beams",
    english: REFUSED,
    german: REFUSED_DE,
  },
  {
    name: "QR code",
    page: routed(<ToolsPage />),
    tab: "QR Code",
    fill: ["Text", "hello"],
    press: "Save PNG",
    english: REFUSED,
    german: REFUSED_DE,
  },
  {
    name: "SNMP form",
    page: routed(<DevicesPage />),
    press: "Get",
    english: "Enter the SNMP agent's IP address.",
    german: "Geben Sie die IP-Adresse des SNMP-Agenten ein.",
  },
  {
    name: "SNMP",
    page: routed(<DevicesPage />),
    fill: ["Agent host (IP)", "127.0.0.1"],
    press: "Get",
    english: REFUSED,
    german: REFUSED_DE,
  },
  { name: "syslog receiver", page: routed(<DevicesPage />), tab: "Syslog", press: "Start receiver", english: REFUSED, german: REFUSED_DE },
  {
    name: "syslog form",
    page: routed(<DevicesPage />),
    tab: "Syslog",
    fill: ["Listen port", "70000"],
    press: "Start receiver",
    english: "Port must be 1–65535.",
    german: "Der Port muss zwischen 1 und 65535 liegen.",
  },
  { name: "topology LAN scan", page: routed(<TopologyPage />), press: "Scan LAN", english: REFUSED, german: REFUSED_DE },
  { name: "vault import", page: routed(<SettingsPage />), press: "Import", english: REFUSED, german: REFUSED_DE },
  {
    name: "check request",
    page: () => <RequestCheckDialog onClose={() => {}} />,
    setup: () => void vi.spyOn(RelayClient, "putRequest").mockRejectedValue(new Error(REFUSED)),
    press: "Create check link",
    english: REFUSED,
    german: REFUSED_DE,
  },
  {
    name: "VLSM planner",
    page: routed(<ToolsPage />),
    tab: "VLSM Planner",
    fill: ["Base network", "10.0.0.0"],
    english: 'Missing prefix in "10.0.0.0"',
    german: "Präfix fehlt in „10.0.0.0“",
  },
  {
    name: "VLSM planner, a plan too large",
    page: routed(<ToolsPage />),
    tab: "VLSM Planner",
    fill: ["Base network", "10.0.0.0/30"],
    english: 'Cannot fit "Subnet 1"',
    german: "„Subnetz 1“ passt nicht hinein",
  },
  {
    name: "aggregate",
    page: routed(<ToolsPage />),
    tab: "VLSM Planner",
    fill: ["Networks", "10.9.0.0"],
    english: 'Missing prefix in "10.9.0.0"',
    german: "Präfix fehlt in „10.9.0.0“",
  },
];

describe("an error a page keeps", () => {
  it.each(CASES)("$name: shown in the language chosen after it was caught", async (c) => {
    const answers = c.answers ?? {};
    installFakeBridge((cmd) => {
      if (cmd in answers) return answers[cmd];
      throw REFUSED;
    });
    vi.stubGlobal("fetch", () => Promise.reject(new TypeError("Failed to fetch")));
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(c.page());
    c.setup?.();
    if (c.tab) await userEvent.click(await screen.findByRole("tab", { name: c.tab }));
    if (c.fill) {
      const field = await screen.findByLabelText(c.fill[0]);
      await userEvent.clear(field);
      await userEvent.type(field, c.fill[1]);
    }
    if (c.press) await userEvent.click((await screen.findAllByRole("button", { name: c.press }))[0]);
    expect((await screen.findAllByText(new RegExp(c.english))).length).toBeGreaterThan(0);

    act(() => LocaleStore.getState().setLocale("de"));
    expect((await screen.findAllByText(new RegExp(c.german))).length).toBeGreaterThan(0);
    expect(screen.queryAllByText(new RegExp(c.english))).toEqual([]);
  });
});
