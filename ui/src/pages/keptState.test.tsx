import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactElement } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it } from "vitest";
import { initI18n, LocaleStore } from "../i18n";
import { resetKept } from "../kit";
import DevicesPage from "./devices/DevicesPage";
import { DeviceServicesStore } from "./devices/store";
import { installFakeBridge } from "../testing/fakeBridge";
import DiagnosticsPage from "./diagnostics/DiagnosticsPage";
import LanScanPage from "./lanscan/LanScanPage";
import ToolsPage from "./tools/ToolsPage";

initI18n();

const devices = DeviceServicesStore.getState();

afterEach(() => {
  delete window.__VEXTORIN__;
});

interface Case {
  name: string;
  page: () => ReactElement;
  tab?: string;
  field: string;
  typed: string;
  press?: string;
  answers?: Record<string, unknown>;
  shows: string;
  /** Where the result shows, when it is not a text of its own. */
  testId?: string;
}

const record = (value: string) => ({ records: [{ name: "kept.test.", rtype: "A", ttl: 60, value }], queryMs: 1, resolver: "system" });
const diagnostics = () => <DiagnosticsPage />;
const lanScan = () => (
  <MemoryRouter>
    <LanScanPage />
  </MemoryRouter>
);

const tools = () => (
  <MemoryRouter>
    <ToolsPage />
  </MemoryRouter>
);

const CASES: Case[] = [
  {
    name: "DNS",
    page: diagnostics,
    field: "Hostname",
    typed: "kept.test",
    press: "Lookup",
    answers: { dns_lookup: record("192.0.2.11") },
    shows: "192.0.2.11",
  },
  {
    name: "DNS propagation",
    page: diagnostics,
    tab: "DNS Propagation",
    field: "Hostname",
    typed: "kept.test",
    press: "Check Propagation",
    answers: { dns_lookup: record("192.0.2.12") },
    shows: "192.0.2.12",
  },
  {
    name: "port scan",
    page: diagnostics,
    tab: "Port Scan",
    field: "Ports",
    typed: "8080",
    press: "Scan",
    answers: { parse_ports_spec: [8080], port_scan: [{ port: 8080, open: true, service: "http-alt", state: "open" }] },
    shows: "http-alt",
  },
  {
    name: "TLS",
    page: diagnostics,
    tab: "TLS / SSL",
    field: "Host",
    typed: "127.0.0.1",
    press: "Check",
    answers: {
      tls_inspect: {
        subject: "CN=kept.test",
        issuer: "CN=issuer",
        notBefore: "a",
        notAfter: "b",
        daysRemaining: 90,
        sans: [],
        serial: "01",
        sigAlg: "ecdsa-with-SHA256",
        version: "V3",
        expired: false,
        selfSigned: false,
      },
    },
    shows: "CN=kept.test",
  },
  {
    name: "WHOIS",
    page: diagnostics,
    tab: "WHOIS",
    field: "Domain or IP",
    typed: "kept.test",
    press: "Lookup",
    answers: { whois_lookup: { source: "whois.test", text: "Registrar: Kept" } },
    shows: "Registrar: Kept",
  },
  {
    name: "Wake-on-LAN",
    page: diagnostics,
    tab: "Wake-on-LAN",
    field: "Target MAC address",
    typed: "00:11:22:33:44:55",
    press: "Send magic packet",
    answers: { wake_on_lan: null },
    shows: "Magic packet sent to 00:11:22:33:44:55 via 255.255.255.255:9.",
  },
  {
    name: "LAN sweep",
    page: lanScan,
    field: "Subnet (CIDR)",
    typed: "127.0.0.0/30",
    press: "Sweep",
    answers: { list_interfaces: [], subnet_sweep: [{ ip: "127.0.0.2", hostname: "kept.lan", mac: null, openPorts: [] }] },
    shows: "kept.lan",
  },
  {
    name: "subnet calculator",
    page: tools,
    field: "IP address or CIDR",
    typed: "10.9.8.7/30",
    testId: "subnet-prefix",
    shows: "/30 · 255.255.255.252",
  },
  {
    name: "MAC lookup",
    page: tools,
    tab: "MAC / OUI",
    field: "MAC address or OUI",
    typed: "00:00:0C:12:34:56",
    testId: "mac-vendor",
    shows: "Cisco",
  },
  { name: "encoder", page: tools, tab: "Encode / Hash", field: "Input", typed: "kept", testId: "encode-output", shows: "a2VwdA==" },
];

async function shown(c: Case) {
  if (c.testId) expect(await screen.findByTestId(c.testId)).toHaveTextContent(c.shows);
  else expect((await screen.findAllByText(c.shows)).length).toBeGreaterThan(0);
}

describe("a page left and shown again", () => {
  it.each(CASES)("$name keeps what was typed and the last result", async (c) => {
    const answers = c.answers ?? {};
    installFakeBridge((cmd) => (cmd in answers ? answers[cmd] : null));
    const first = render(c.page());
    if (c.tab) await userEvent.click(screen.getByRole("tab", { name: c.tab }));
    const input = await screen.findByLabelText(c.field);
    await userEvent.clear(input);
    await userEvent.paste(c.typed);
    if (c.press) await userEvent.click(screen.getByRole("button", { name: c.press }));
    await shown(c);
    first.unmount();

    render(c.page());
    expect(await screen.findByLabelText(c.field)).toHaveValue(c.typed);
    await shown(c);
  });

  it("the generators show the values they made, not new ones", async () => {
    const first = render(tools());
    await userEvent.click(await screen.findByRole("tab", { name: "Generators" }));
    const password = (await screen.findByTestId("gen-password")).textContent;
    const uuid = screen.getByTestId("gen-uuid").textContent;
    expect(password).not.toBe("");
    first.unmount();
    render(tools());
    expect(await screen.findByTestId("gen-password")).toHaveTextContent(password!);
    expect(screen.getByTestId("gen-uuid")).toHaveTextContent(uuid!);
  });
});

interface Running {
  name: string;
  tab: RegExp;
  answers: Record<string, unknown>;
  fill: Array<[string, string]>;
  press: string;
  /** A tool pressed before the page is left, kept with the form. */
  tool?: string;
  /** Each field's value when the page shows again, by its English and French label. */
  fields: Array<[string, string, string]>;
  status: [string, string];
}

// A server outlives its page: shown again, its form says what the server runs with.
const RUNNING: Running[] = [
  {
    name: "the syslog receiver",
    tab: /Syslog/,
    answers: { syslog_start: 24514 },
    fill: [["Listen port", "24514"]],
    press: "Start receiver",
    tool: "Errors",
    fields: [["Listen port", "Port d'écoute", "24514"]],
    status: ["Listening on UDP :24514", "Écoute sur UDP :24514"],
  },
  {
    name: "the TFTP server",
    tab: /TFTP Server/,
    answers: { tftp_start: 6969, tftp_status: { running: true, dir: "/srv/boot", port: 6969, writable: true } },
    fill: [
      ["Serve directory", "/srv/boot"],
      ["Port", "6969"],
    ],
    press: "Start server",
    fields: [
      ["Serve directory", "Dossier servi", "/srv/boot"],
      ["Port", "Port", "6969"],
    ],
    status: ["Serving on UDP :6969", "Service sur UDP :6969"],
  },
];

describe("a running server's form, the page left and shown again", () => {
  afterEach(() => {
    cleanup();
    act(() => LocaleStore.getState().setLocale("en"));
    DeviceServicesStore.setState(devices, true);
    resetKept();
  });

  it.each(RUNNING)("$name", async (c) => {
    let started = false;
    installFakeBridge((cmd) => {
      if (cmd.endsWith("_start")) started = true;
      if (cmd === "tftp_status" && !started) return { running: false };
      return cmd in c.answers ? c.answers[cmd] : null;
    });
    const page = render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: c.tab }));
    for (const [label, text] of c.fill) {
      await userEvent.clear(screen.getByLabelText(label));
      await userEvent.type(screen.getByLabelText(label), text);
    }
    await userEvent.click(screen.getByRole("button", { name: c.press }));
    expect(await screen.findByText(new RegExp(c.status[0]))).toBeInTheDocument();
    if (c.tool) await userEvent.click(screen.getByRole("button", { name: c.tool }));
    page.unmount();

    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: c.tab }));
    expect(await screen.findByText(new RegExp(c.status[0]))).toBeInTheDocument();
    for (const [label, , value] of c.fields) expect(screen.getByLabelText(label)).toHaveValue(value);
    if (c.tool) expect(screen.getByRole("button", { name: c.tool })).toHaveAttribute("aria-pressed", "true");
    act(() => LocaleStore.getState().setLocale("fr"));
    expect(await screen.findByText(new RegExp(c.status[1]))).toBeInTheDocument();
    for (const [, label, value] of c.fields) expect(screen.getByLabelText(label)).toHaveValue(value);
  });
});
