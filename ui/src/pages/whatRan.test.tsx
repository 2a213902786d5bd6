import type { ReactElement } from "react";
import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n, LocaleStore } from "../i18n";
import { installFakeBridge } from "../testing/fakeBridge";
import { PathStore, uninstallPathEvents } from "../features/mtr/store";
import { PingStore, stopPingRun } from "../features/ping/store";
import DevicesPage from "./devices/DevicesPage";
import { SnmpStore } from "./devices/SnmpTab";
import { DeviceServicesStore, wireDeviceEvents } from "./devices/store";
import DiagnosticsPage from "./diagnostics/DiagnosticsPage";
import LanScanPage from "./lanscan/LanScanPage";
import MtrPage from "./mtr/MtrPage";

initI18n();

const initialSnmp = SnmpStore.getState();
const initialPath = PathStore.getState();
const initialDevices = DeviceServicesStore.getState();
const initialPing = PingStore.getState();
afterEach(async () => {
  cleanup();
  if (PingStore.getState().running) await stopPingRun();
  PingStore.setState(initialPing, true);
  act(() => LocaleStore.getState().setLocale("en"));
  await uninstallPathEvents();
  delete window.__VEXTORIN__;
  SnmpStore.setState(initialSnmp, true);
  PathStore.setState(initialPath, true);
  DeviceServicesStore.setState(initialDevices, true);
  vi.restoreAllMocks();
});

async function retype(label: string, text: string) {
  const field = screen.getByLabelText(label);
  await userEvent.clear(field);
  if (text) await userEvent.type(field, text);
}

const TLS = {
  subject: "CN=tls.example.test",
  issuer: "CN=Test CA",
  notBefore: "2026-01-01T00:00:00Z",
  notAfter: "2027-01-01T00:00:00Z",
  daysRemaining: 200,
  sans: ["tls.example.test"],
  serial: "01",
  sigAlg: "sha256WithRSAEncryption",
  version: "v3",
  expired: false,
  selfSigned: false,
};

// Each result shows what its run asked, whatever the fields say after it.
const RESULTS = [
  {
    tab: "Port Scan",
    field: "Target host or IP",
    asked: "127.0.0.1",
    answers: { parse_ports_spec: [22], port_scan: [{ port: 22, open: true, state: "open", service: "ssh" }] },
    press: "Scan",
    header: "port-scan-result",
    names: "127.0.0.1",
  },
  {
    tab: "DNS",
    field: "Hostname",
    asked: "a.example.test",
    answers: {
      dns_lookup: { records: [{ name: "a.example.test.", rtype: "A", ttl: 60, value: "192.0.2.7" }], queryMs: 1, resolver: "system" },
    },
    press: "Lookup",
    header: "dns-asked",
    names: "a.example.test",
  },
  {
    tab: "TLS / SSL",
    field: "Host",
    asked: "tls.example.test",
    answers: { tls_inspect: TLS },
    press: "Check",
    header: "tls-asked",
    names: "tls.example.test:443",
  },
];

describe("a result names the run that made it", () => {
  it.each(RESULTS)("$tab: the header keeps what was asked when the field changes", async (c) => {
    installFakeBridge((cmd) => (c.answers as Record<string, unknown>)[cmd] ?? null);
    render(<DiagnosticsPage />);
    await userEvent.click(screen.getByRole("tab", { name: c.tab }));
    await retype(c.field, c.asked);
    await userEvent.click(screen.getByRole("button", { name: c.press }));
    const header = await screen.findByTestId(c.header);
    expect(header).toHaveTextContent(c.names);

    await retype(c.field, "other.example.test");
    expect(screen.getByTestId(c.header)).toHaveTextContent(c.names);
    expect(screen.getByTestId(c.header)).not.toHaveTextContent("other.example.test");
  });

  it("SNMP: an emptied host field leaves the walk named by its agent; 5,000 long rows are drawn a window at a time", async () => {
    const oid = (i: number) => `1.3.6.1.2.1.4.34.1.3.2.16.${"254.128.0.0.0.0.0.0.2.0.0.255.254.0.0.".repeat(3)}${i}`;
    const rows = Array.from({ length: 5000 }, (_, i) => ({ oid: oid(i), name: "ipAddressIfIndex", type: "Integer", value: String(i) }));
    expect(oid(4999).length).toBeGreaterThan(120);
    installFakeBridge((cmd) => (cmd === "snmp_walk" ? rows : null));
    render(<DevicesPage />);
    await retype("Agent host (IP)", "127.0.0.1");
    await userEvent.click(screen.getByRole("button", { name: "Walk" }));
    expect(await screen.findByText("5000 vars")).toBeInTheDocument();
    await retype("Agent host (IP)", "");
    expect(screen.getByText("from 127.0.0.1")).toBeInTheDocument();

    const table = screen.getByTestId("snmp-table");
    const drawn = within(table).getAllByRole("row").length;
    expect(drawn).toBeGreaterThan(10);
    expect(drawn).toBeLessThan(200);
    // The whole OID is at hand on the cell, however it is wrapped.
    expect(within(table).getAllByRole("cell")[0]).toHaveAttribute("title", oid(0));
  });

  it("sweep: a new sweep takes the old rows off screen and says what it covers and for how long", async () => {
    let answer: (v: unknown) => void = () => undefined;
    let first = true;
    installFakeBridge((cmd) => {
      if (cmd === "list_interfaces") return [];
      if (cmd !== "subnet_sweep") return null;
      if (first) {
        first = false;
        return [{ ip: "10.210.0.1", hostname: null, mac: null, openPorts: [22] }];
      }
      return new Promise((resolve) => (answer = resolve));
    });
    render(
      <MemoryRouter>
        <LanScanPage />
      </MemoryRouter>,
    );
    await retype("Subnet (CIDR)", "10.210.0.0/28");
    await userEvent.click(screen.getByRole("button", { name: "Sweep" }));
    expect(await screen.findByText("alive in 10.210.0.0/28")).toBeInTheDocument();

    await retype("Subnet (CIDR)", "10.212.0.0/22");
    await retype("Probe ports (optional)", "22,80");
    expect(screen.getByText("alive in 10.210.0.0/28")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Sweep" }));
    const note = await screen.findByTestId("run-note");
    expect(note).toHaveTextContent("1022 addresses in 10.212.0.0/22 · ports 22, 80");
    // 8 rounds of 128 hosts, 2 ports of 0.6 s each at most
    expect(note).toHaveTextContent("up to about 10 s");
    expect(within(note).getByTestId("run-elapsed")).toHaveTextContent(/\d+ s elapsed/);
    expect(screen.queryByText("10.210.0.1")).toBeNull();
    expect(screen.queryByText(/alive in/)).toBeNull();

    await act(async () => answer([{ ip: "10.212.0.9", hostname: null, mac: null, openPorts: [] }]));
    expect(await screen.findByText("alive in 10.212.0.0/22")).toBeInTheDocument();
    expect(screen.queryByTestId("run-note")).toBeNull();
  });
});

const lanScan = () => (
  <MemoryRouter>
    <LanScanPage />
  </MemoryRouter>
);
const SWEPT = "10.113.0.0/28 · ports 22, 80, 443, 445, 3389";

interface Named {
  name: string;
  page: () => ReactElement;
  fill: Array<[string, string]>;
  press: string;
  answers: Record<string, unknown>;
  /** The run named, in English and in French. */
  english: string;
  french: string;
}

// An empty or failed answer names the run it came from, in the page's language.
const NAMED: Named[] = [
  {
    name: "an empty sweep",
    page: lanScan,
    fill: [["Subnet (CIDR)", "10.113.0.0/28"]],
    press: "Sweep",
    answers: { subnet_sweep: [] },
    english: `No live hosts in ${SWEPT}`,
    french: `Aucun hôte actif dans ${SWEPT}`,
  },
  {
    name: "a failed sweep",
    page: lanScan,
    fill: [["Subnet (CIDR)", "10.113.0.0/28"]],
    press: "Sweep",
    answers: { subnet_sweep: new Error("Too many open files (os error 24)") },
    english: `The sweep of ${SWEPT} failed: Too many open files`,
    french: `Le balayage de ${SWEPT} a échoué : `,
  },
  {
    name: "a failed walk",
    page: () => <DevicesPage />,
    fill: [
      ["Agent host (IP)", "10.113.0.9"],
      ["OID", "1.3.6.1.2.1.2"],
    ],
    press: "Walk",
    answers: { snmp_walk: new Error("SNMP walk failed: operation timed out") },
    english: "Walk of 1.3.6.1.2.1.2 on 10.113.0.9",
    french: "Parcours de 1.3.6.1.2.1.2 sur 10.113.0.9",
  },
  {
    name: "an empty get",
    page: () => <DevicesPage />,
    fill: [
      ["Agent host (IP)", "snmp.example.test"],
      ["OID", "1.3.6.1.2.1.1.5.0"],
    ],
    press: "Get",
    answers: { snmp_get: [] },
    english: "Get of 1.3.6.1.2.1.1.5.0 on snmp.example.test",
    french: "Lecture de 1.3.6.1.2.1.1.5.0 sur snmp.example.test",
  },
];

describe("an empty or failed result names its run", () => {
  it.each(NAMED)("$name", async (c) => {
    installFakeBridge((cmd) => {
      const answer = cmd === "list_interfaces" ? [] : (c.answers[cmd] ?? null);
      if (answer instanceof Error) throw answer;
      return answer;
    });
    render(c.page());
    for (const [label, text] of c.fill) await retype(label, text);
    await userEvent.click(screen.getByRole("button", { name: c.press }));
    expect(await screen.findByText(new RegExp(escape(c.english)))).toBeInTheDocument();
    // What the fields say afterwards changes nothing.
    await retype(c.fill[0][0], "10.111.0.0/24");
    act(() => LocaleStore.getState().setLocale("fr"));
    expect(await screen.findByText(new RegExp(escape(c.french)))).toBeInTheDocument();
  });
});

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

interface Kept {
  name: string;
  page: () => ReactElement;
  tab?: string;
  answers: Record<string, unknown>;
  /** Fields and the button of the run that works, then what it shows. */
  run: Array<[string, string]>;
  press: string;
  shows: string;
  /** The value then refused, and the words it is refused with (English, German). */
  refused: Array<[string, string]>;
  english: string;
  german: string;
  sends: string;
}

const fourHosts = [1, 2, 3, 4].map((n) => ({ ip: `10.114.0.${n}`, hostname: null, mac: null, openPorts: [] }));

// A value the form cannot take is refused in words while the last result stays, named by its run.
const KEPT: Kept[] = [
  {
    name: "ping, a blank host",
    page: () => <DiagnosticsPage />,
    tab: "Ping",
    answers: { start_ping: { run: 1 } },
    run: [["Target Host or IP", "127.0.0.1"]],
    press: "Start Ping",
    shows: "Ping Terminal Output · 127.0.0.1",
    refused: [["Target Host or IP", ""]],
    english: "Host is required",
    german: "Ein Host ist erforderlich",
    sends: "start_ping",
  },
  {
    name: "sweep, a port that is no number",
    page: lanScan,
    answers: { subnet_sweep: fourHosts },
    run: [["Subnet (CIDR)", "10.114.0.0/29"]],
    press: "Sweep",
    shows: "alive in 10.114.0.0/29",
    refused: [["Probe ports (optional)", "22,ssh"]],
    english: "Invalid port: ssh",
    german: "Ungültiger Port: ssh",
    sends: "subnet_sweep",
  },
  {
    name: "DNS, a name with a space",
    page: () => <DiagnosticsPage />,
    tab: "DNS",
    answers: {
      dns_lookup: { records: [{ name: "a.example.test.", rtype: "A", ttl: 60, value: "192.0.2.7" }], queryMs: 1, resolver: "system" },
    },
    run: [["Hostname", "a.example.test"]],
    press: "Lookup",
    shows: "192.0.2.7",
    refused: [["Hostname", "exa mple.test"]],
    english: "“exa mple.test” is not a host name",
    german: "„exa mple.test“ ist weder ein Hostname",
    sends: "dns_lookup",
  },
  {
    name: "SNMP, a blank agent",
    page: () => <DevicesPage />,
    answers: { snmp_walk: [{ oid: "1.3.6.1.2.1.1.5.0", name: "sysName", type: "OctetString", value: "r1" }] },
    run: [["Agent host (IP)", "127.0.0.1"]],
    press: "Walk",
    shows: "from 127.0.0.1",
    refused: [["Agent host (IP)", ""]],
    english: "Enter the SNMP agent's IP address.",
    german: "Geben Sie die IP-Adresse des SNMP-Agenten ein.",
    sends: "snmp_walk",
  },
];

describe("a refused value leaves the last result", () => {
  it.each(KEPT)("$name", async (c) => {
    const fake = installFakeBridge((cmd) => (cmd === "list_interfaces" ? [] : (c.answers[cmd] ?? null)));
    render(c.page());
    if (c.tab) await userEvent.click(await screen.findByRole("tab", { name: c.tab }));
    for (const [label, text] of c.run) await retype(label, text);
    await userEvent.click(screen.getByRole("button", { name: c.press }));
    if (c.sends === "start_ping") {
      await screen.findByRole("button", { name: "Stop Ping" });
      act(() => fake.emit("ping://data", { run: 1, line: "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.03 ms" }));
      act(() => fake.emit("ping://stopped", 1));
    }
    expect(await screen.findByText(c.shows)).toBeInTheDocument();
    const sent = fake.calls.filter((call) => call.cmd === c.sends).length;

    for (const [label, text] of c.refused) await retype(label, text);
    await userEvent.click(await screen.findByRole("button", { name: c.press }));
    expect(await screen.findByText(new RegExp(escape(c.english)))).toBeInTheDocument();
    expect(screen.getByText(c.shows)).toBeInTheDocument();
    act(() => LocaleStore.getState().setLocale("de"));
    expect(await screen.findByText(new RegExp(escape(c.german)))).toBeInTheDocument();
    expect(fake.calls.filter((call) => call.cmd === c.sends)).toHaveLength(sent);
  });

  it("sweep: a blank block is this host's /24, as the hint says", async () => {
    const fake = installFakeBridge((cmd) =>
      cmd === "list_interfaces"
        ? [{ name: "eth0", is_up: true, is_loopback: false, ipv4: ["10.114.0.5"], ipv6: [] }]
        : cmd === "subnet_sweep"
          ? fourHosts
          : null,
    );
    render(lanScan());
    await retype("Subnet (CIDR)", "");
    await userEvent.click(screen.getByRole("button", { name: "Sweep" }));
    expect(await screen.findByText("alive in 10.114.0.0/24")).toBeInTheDocument();
    expect(fake.calls.find((call) => call.cmd === "subnet_sweep")?.args.cidr).toBe("10.114.0.0/24");
  });
});

const onePath = () =>
  PathStore.setState({
    ran: { target: "münchen.example.test", protocol: "icmp", maxTtl: 30 },
    targetIp: "10.112.0.2",
    round: 33,
    hops: [
      { ttl: 1, hosts: ["10.112.0.1"], sent: 3, recv: 3, lossPct: 0, lastMs: 1, avgMs: 1, bestMs: 1, worstMs: 1, stddevMs: 0, jitterMs: 0 },
      { ttl: 2, hosts: ["10.112.0.2"], sent: 3, recv: 3, lossPct: 0, lastMs: 1, avgMs: 1, bestMs: 1, worstMs: 1, stddevMs: 0, jitterMs: 0 },
    ],
  });
const pathPage = () =>
  render(
    <MemoryRouter>
      <MtrPage />
    </MemoryRouter>,
  );

describe("the path page's print view and what does not get done", () => {
  it.each<["en" | "fr", string]>([
    ["en", "Stopped münchen.example.test · ICMP 10.112.0.2 Round 33"],
    ["fr", "Arrêté münchen.example.test · ICMP 10.112.0.2 Tour 33"],
  ])("in %s the status line's words stand apart", async (lng, line) => {
    installFakeBridge(() => null);
    onePath();
    act(() => LocaleStore.getState().setLocale(lng));
    pathPage();
    const row = screen.getByTestId("path-asked").parentElement!;
    // the row's tools (not printed) come after it, apart too
    expect(row.textContent?.replace(/\s+/g, " ")).toMatch(new RegExp(`^ ?${escape(line)}( |$)`));
  });

  it.each([
    {
      name: "a print that fails",
      press: async () => userEvent.click(screen.getByRole("button", { name: "Export PDF" })),
      english: "Could not print or save as PDF: No printer is set up",
      french: "Impossible d’imprimer ou d’enregistrer en PDF : No printer is set up",
    },
    {
      name: "a trace not written to the saved traces",
      press: async () => {
        vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
          throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        });
        await userEvent.click(screen.getByRole("button", { name: "Save Trace" }));
        await userEvent.clear(screen.getByLabelText("Trace name..."));
        await userEvent.type(screen.getByLabelText("Trace name..."), "Munich{Enter}");
      },
      english: "“Munich” could not be written to the saved traces, so it lasts only until the app closes: The quota has been exceeded.",
      french: "« Munich » n’a pas pu être écrite dans les traces enregistrées",
    },
  ])("$name is said in words, in the page's language", async (c) => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (X11; Linux x86_64)");
    installFakeBridge((cmd) => {
      if (cmd === "print_page") throw "No printer is set up";
      return null;
    });
    onePath();
    pathPage();
    await c.press();
    expect(await screen.findByRole("alert")).toHaveTextContent(c.english);
    act(() => LocaleStore.getState().setLocale("fr"));
    expect(screen.getByRole("alert")).toHaveTextContent(c.french);
  });
});

describe("a save or a transfer says how it went", () => {
  it("path analysis: an export that fails says why in the page's language; one that works says so", async () => {
    let save: () => unknown = () => {
      throw "Could not save /nonexistent/mtr-example.test.csv: No such file or directory (os error 2)";
    };
    const fake = installFakeBridge((cmd) => (cmd === "save_text_file" ? save() : null));
    PathStore.setState({
      target: "typed-later.test",
      ran: { target: "example.test", protocol: "icmp", maxTtl: 30 },
      round: 3,
      hops: [
        {
          ttl: 1,
          hosts: ["192.0.2.1"],
          sent: 3,
          recv: 3,
          lossPct: 0,
          lastMs: 1,
          avgMs: 1,
          bestMs: 1,
          worstMs: 1,
          stddevMs: 0,
          jitterMs: 0,
        },
      ],
    });
    render(
      <MemoryRouter>
        <MtrPage />
      </MemoryRouter>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    const failed = await screen.findByText(/^Not saved: /);
    expect(fake.calls.find((c) => c.cmd === "save_text_file")?.args.filename).toBe("mtr-example.test.csv");
    expect(failed).toHaveTextContent("/nonexistent/mtr-example.test.csv");
    act(() => LocaleStore.getState().setLocale("fr"));
    expect(await screen.findByText(/^Non enregistré : .*\/nonexistent\/mtr-example\.test\.csv/)).toBeInTheDocument();

    save = () => true;
    await userEvent.click(screen.getByRole("button", { name: "Exporter en CSV" }));
    expect(await screen.findByText("Enregistré.")).toBeInTheDocument();
    expect(screen.queryByText(/^Non enregistré/)).toBeNull();

    // A dialog closed without saving says nothing.
    save = () => false;
    await userEvent.click(screen.getByRole("button", { name: "Exporter en CSV" }));
    await act(async () => undefined);
    expect(screen.queryByText("Enregistré.")).toBeNull();
  });

  it("TFTP: a failed transfer shows its reason on its row, in the page's language", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "tftp_status" ? { running: false } : null));
    wireDeviceEvents();
    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: /TFTP Server/ }));
    const step = (id: number, filename: string, status: string, error: string | null) =>
      fake.emit("tftp://transfer", { id, filename, direction: "read", peer: "127.0.0.1:5000", bytes: 0, status, error });
    act(() => {
      step(1, "../etc/passwd", "error", "access violation: path traversal rejected");
      step(2, "missing.bin", "error", "No such file or directory (os error 2)");
      step(3, "ok.bin", "done", null);
    });
    const reasons = await screen.findAllByTestId("tftp-reason");
    expect(reasons.map((r) => r.textContent)).toEqual([
      "No such file or directory (os error 2)",
      "Access violation: path traversal rejected",
    ]);
    act(() => LocaleStore.getState().setLocale("de"));
    expect(screen.getAllByTestId("tftp-reason")[1].textContent).toMatch(/^Zugriffsverletzung/);
  });
});
