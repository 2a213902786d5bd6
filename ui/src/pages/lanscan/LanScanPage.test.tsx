import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n, LocaleStore } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import LanScanPage from "./LanScanPage";
import { wifi } from "./wifiFixture";

initI18n();

afterEach(() => {
  delete window.__VEXTORIN__;
  vi.restoreAllMocks();
});

type Answers = Record<string, unknown | ((args: Record<string, unknown>) => unknown)>;

function bridge(answers: Answers) {
  return installFakeBridge((cmd, args) => {
    if (!(cmd in answers)) return null;
    const a = answers[cmd];
    return typeof a === "function" ? (a as (args: Record<string, unknown>) => unknown)(args) : a;
  });
}

const rowsOf = (root: HTMLElement) => within(root).getAllByRole("row") as HTMLTableRowElement[];
const cellTexts = (row: HTMLTableRowElement) => [...row.cells].map((c) => c.textContent);

/** Commands after the sweep tab's interface look-up. */
const sent = (fake: ReturnType<typeof bridge>) => fake.calls.filter((c) => c.cmd !== "list_interfaces");

function renderPage() {
  render(
    <MemoryRouter>
      <LanScanPage />
    </MemoryRouter>,
  );
}

async function openTab(name: string) {
  await userEvent.click(screen.getByRole("tab", { name }));
}

const IFACES = [
  { name: "lo0", ipv4: ["127.0.0.1"], ipv6: [], is_up: true, is_loopback: true },
  { name: "en0", ipv4: ["10.1.2.3"], ipv6: [], is_up: true, is_loopback: false },
];

describe("sweep tab", () => {
  it("defaults to this host's /24, sends the ports typed and lists hosts under the block swept", async () => {
    const fake = bridge({
      list_interfaces: IFACES,
      subnet_sweep: [
        { ip: "10.1.2.1", hostname: "gw.lan", mac: "00:00:0c:12:34:56", openPorts: [22, 443] },
        { ip: "10.1.2.9", hostname: null, mac: null, openPorts: [] },
      ],
    });
    renderPage();
    const cidr = screen.getByLabelText("Subnet (CIDR)");
    await waitFor(() => expect(cidr).toHaveValue("10.1.2.0/24"));
    expect(screen.getByText("Inventory your subnet")).toBeInTheDocument();

    await userEvent.type(screen.getByLabelText("Probe ports (optional)"), "22, 80 ,443{Enter}");
    expect(fake.calls.find((c) => c.cmd === "subnet_sweep")?.args).toEqual({ cidr: "10.1.2.0/24", ports: [22, 80, 443] });

    await screen.findByText("2 hosts");
    expect(screen.getByText("alive in 10.1.2.0/24")).toBeInTheDocument();
    const rows = screen.getAllByRole("row").slice(1);
    expect(within(rows[0]).getByText("Cisco Systems")).toBeInTheDocument();
    expect(within(rows[0]).getByText("443")).toBeInTheDocument();
    expect(within(rows[1]).getAllByText("—")).toHaveLength(4);

    // A block typed but not swept names nothing on screen: the rows stay under the block they came from.
    await userEvent.clear(cidr);
    await userEvent.type(cidr, "172.16.9.0/24");
    expect(screen.getByText("alive in 10.1.2.0/24")).toBeInTheDocument();
    expect(screen.queryByText(/172\.16\.9\.0/)).toBeNull();
  });

  it("shows the back end's error unchanged and clears the rows; an empty sweep has its own card", async () => {
    let answer: unknown = [{ ip: "10.0.0.1", hostname: null, mac: null, openPorts: [80] }];
    bridge({
      list_interfaces: [],
      subnet_sweep: () => {
        if (answer instanceof Error) throw answer;
        return answer;
      },
    });
    renderPage();
    expect(screen.getByLabelText("Subnet (CIDR)")).toHaveValue("192.168.1.0/24");
    const sweep = screen.getByRole("button", { name: "Sweep" });
    await userEvent.click(sweep);
    await screen.findByText("1 host");

    answer = new Error("CIDR /16 expands to 65534 hosts (limit 1024). Use a /22 or smaller block.");
    await userEvent.click(sweep);
    expect(await screen.findByRole("alert")).toHaveTextContent("CIDR /16 expands to 65534 hosts (limit 1024). Use a /22 or smaller block.");
    expect(screen.queryByText("1 host")).toBeNull();

    answer = [];
    await userEvent.click(sweep);
    await screen.findByText("No live hosts in 192.168.1.0/24 · ports 22, 80, 443, 445, 3389");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("outside the desktop shell the sweep shows the wrapper's error and nothing else calls", async () => {
    renderPage();
    await userEvent.click(screen.getByRole("button", { name: "Sweep" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("requires the desktop app");
    await openTab("DHCP Probe");
    await userEvent.click(screen.getByRole("button", { name: "Probe" }));
    expect(screen.getByText("Find DHCP servers")).toBeInTheDocument();
  });
});

describe("DHCP tab", () => {
  it("two offers warn of a rogue server and show formatted values", async () => {
    const fake = bridge({
      dhcp_probe: [
        {
          serverIp: "10.0.0.1",
          offeredIp: "10.0.0.50",
          subnet: "255.255.255.0",
          router: "10.0.0.1",
          dns: ["10.0.0.1", "10.0.0.2"],
          leaseSecs: 86400,
        },
        { serverIp: "10.0.0.66", offeredIp: null, subnet: null, router: null, dns: [], leaseSecs: 90 },
      ],
    });
    renderPage();
    await openTab("DHCP Probe");
    await userEvent.click(screen.getByRole("button", { name: "Probe" }));
    expect(fake.calls.at(-1)).toEqual({ cmd: "dhcp_probe", args: { timeoutMs: 4000 } });
    expect(await screen.findByText(/Multiple DHCP servers detected \(2\)/)).toBeInTheDocument();
    const [first, second] = screen.getAllByTestId("dhcp-offer");
    expect(within(first).getByText("10.0.0.1, 10.0.0.2")).toBeInTheDocument();
    expect(within(first).getByText("1 d")).toBeInTheDocument();
    expect(within(second).getByText("90 s")).toBeInTheDocument();
    expect(within(second).getAllByText("—")).toHaveLength(4);
  });

  it("one offer shows no warning", async () => {
    bridge({ dhcp_probe: [{ serverIp: "10.0.0.1", offeredIp: "10.0.0.5", subnet: null, router: null, dns: [], leaseSecs: 7200 }] });
    renderPage();
    await openTab("DHCP Probe");
    await userEvent.click(screen.getByRole("button", { name: "Probe" }));
    await screen.findByText("2 h");
    expect(screen.queryByText(/Multiple DHCP servers/)).toBeNull();
  });
});

describe("mDNS / SSDP tab", () => {
  it("splits rows by source; an empty list shows its hint", async () => {
    const fake = bridge({
      lan_discover: [
        { source: "SSDP", name: "Living room TV", address: "http://10.0.0.8:8008/desc.xml", details: "urn:dial" },
        { source: "SSDP", name: "NAS", address: null, details: null },
      ],
    });
    renderPage();
    await openTab("mDNS / SSDP");
    await userEvent.click(screen.getByRole("button", { name: "Discover" }));
    expect(fake.calls.at(-1)).toEqual({ cmd: "lan_discover", args: { timeoutMs: 4000 } });
    const mdns = await screen.findByRole("region", { name: "mDNS / Bonjour" });
    expect(within(mdns).getByText("No mDNS services answered.")).toBeInTheDocument();
    expect(within(mdns).getByText("0")).toBeInTheDocument();
    const ssdp = screen.getByRole("region", { name: "SSDP / UPnP" });
    expect(
      within(ssdp)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["Living room TVhttp://10.0.0.8:8008/desc.xmlurn:dial", "NAS"]);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("says how many answers a full list left out", async () => {
    bridge({
      lan_discover: [
        { source: "SSDP", name: "NAS", address: null, details: null },
        { source: "mDNS", name: "printer.local", address: null, details: "A", ignored: 959112 },
      ],
    });
    renderPage();
    await openTab("mDNS / SSDP");
    await userEvent.click(screen.getByRole("button", { name: "Discover" }));
    expect(await screen.findByRole("status")).toHaveTextContent("The list is full; answers left out: 959112");
  });
});

describe("Wi-Fi tab and the location permission", () => {
  it("asks when never asked, scans only after the check allows it", async () => {
    let status = "notDetermined";
    const fake = bridge({
      check_permission: () => status,
      request_permission: "notDetermined",
      wifi_scan: [wifi("Office", -60)],
    });
    renderPage();
    await openTab("WiFi");
    const scan = screen.getByRole("button", { name: "Scan" });
    await userEvent.click(scan);
    const card = await screen.findByTestId("location-permission");
    expect(card).toHaveTextContent("Allow the location access request that just appeared, then click Scan again.");
    expect(sent(fake)).toEqual([
      { cmd: "check_permission", args: { permission: "location" } },
      { cmd: "request_permission", args: { permission: "location" } },
    ]);

    status = "granted";
    await userEvent.click(scan);
    await screen.findByText("Office");
    expect(screen.queryByTestId("location-permission")).toBeNull();
    expect(
      sent(fake)
        .map((c) => c.cmd)
        .slice(2),
    ).toEqual(["check_permission", "wifi_scan"]);
  });

  it("denied shows the body and, on a Mac, the settings button that opens the privacy pane", async () => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue("MacIntel");
    const fake = bridge({
      check_permission: "denied",
      open_privacy_settings: () => {
        throw new Error("no pane");
      },
    });
    renderPage();
    await openTab("WiFi");
    await userEvent.click(screen.getByRole("button", { name: "Scan" }));
    const card = await screen.findByTestId("location-permission");
    expect(card).toHaveTextContent("Location access is denied. Enable it in System Settings, then scan again.");
    await userEvent.click(within(card).getByRole("button", { name: "Open Privacy Settings" }));
    expect(sent(fake).map((c) => c.cmd)).toEqual(["check_permission", "open_privacy_settings"]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a permission error from the scan becomes the denied card (Linux texts, no button); others are banners", async () => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue("Linux x86_64");
    let fail = "WiFi scanning requires permission";
    bridge({
      check_permission: "notRequired",
      wifi_scan: () => {
        throw new Error(fail);
      },
    });
    renderPage();
    await openTab("WiFi");
    const scan = screen.getByRole("button", { name: "Scan" });
    await userEvent.click(scan);
    const card = await screen.findByTestId("location-permission");
    expect(card).toHaveTextContent("NetworkManager reports insufficient privileges for WiFi scanning.");
    expect(within(card).queryByRole("button")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();

    fail = "system_profiler failed: boom";
    await userEvent.click(scan);
    expect(await screen.findByRole("alert")).toHaveTextContent("system_profiler failed: boom");
    expect(screen.queryByTestId("location-permission")).toBeNull();

    // no adapter: said in words, not the raw text
    fail = "No Wi-Fi adapter found";
    await userEvent.click(scan);
    expect(await screen.findByText("No Wi-Fi adapter to scan with")).toBeInTheDocument();
    expect(screen.queryByText("No access points found")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("lists networks strongest first with bars, vendors and open-security badges", async () => {
    bridge({
      check_permission: "granted",
      wifi_scan: [
        wifi("Weak", -70, { security: "WPA2 Personal" }),
        wifi("", null, { security: "--" }),
        wifi("Strong", -50, { bssid: "52:54:00:01:02:03", channel: "36 (5GHz, 80MHz)", band: "5 GHz", security: "Open" }),
      ],
    });
    renderPage();
    await openTab("WiFi");
    await userEvent.click(screen.getByRole("button", { name: "Scan" }));
    await screen.findByText("3 APs");
    const rows = rowsOf(document.body).slice(1);
    expect(rows.map((r) => r.cells[0].textContent)).toEqual(["Strong", "Weak", "(hidden)"]);
    expect(within(rows[0]).getByText("QEMU/KVM")).toBeInTheDocument();
    expect(within(rows[0]).getByText("5 GHz")).toBeInTheDocument();
    expect(within(rows[0]).getByRole("img", { name: "4 of 4 bars" })).toBeInTheDocument();
    expect(within(rows[1]).getByRole("img", { name: "2 of 4 bars" })).toBeInTheDocument();
    expect(within(rows[2]).queryByRole("img")).toBeNull();
    expect(within(rows[0]).getByText("Open")).toHaveAttribute("data-open", "true");
    expect(within(rows[1]).getByText("WPA2 Personal")).toHaveAttribute("data-open", "false");
    expect(within(rows[2]).getByText("--")).toHaveAttribute("data-open", "true");
  });
});

describe("channel planner tab", () => {
  it("analyses one scan into per-band plans", async () => {
    const fake = bridge({
      check_permission: "notRequired",
      wifi_scan: [
        wifi("a", -50, { channel: "6", band: "2.4 GHz" }),
        wifi("b", -60, { channel: "149 (5GHz, 80MHz)", band: "5 GHz" }),
        wifi("c", -40, { channel: "x", band: "5 GHz" }),
      ],
    });
    renderPage();
    await openTab("Channel Planner");
    await userEvent.click(screen.getByRole("button", { name: "Analyse" }));
    await screen.findByText("3 APs scanned");
    expect(sent(fake).map((c) => c.cmd)).toEqual(["check_permission", "wifi_scan"]);
    expect(screen.getByText("2 bands detected")).toBeInTheDocument();
    const bandTabs = screen.getAllByRole("tab").filter((t) => /GHz/.test(t.textContent ?? ""));
    expect(bandTabs.map((t) => t.textContent)).toEqual(["2.4 GHzch1", "5 GHzch36"]);

    expect(screen.getByRole("img", { name: "2.4 GHz channel utilisation" })).toBeInTheDocument();
    expect(screen.getByTestId("recommended-channel")).toHaveTextContent("Recommended channel: 1 (2412 MHz)");
    const table = screen.getByRole("table");
    const ch6 = rowsOf(table).find((r) => r.cells[0].textContent === "6")!;
    expect(cellTexts(ch6)).toEqual(["6", "1", "-50 dBm", "1", "0", "Congested"]);
    expect(within(table).getAllByRole("row")).toHaveLength(1 + 7); // channels 3..9

    await userEvent.click(bandTabs[1]);
    const panel = screen.getByRole("img", { name: "5 GHz channel utilisation" }).closest<HTMLElement>('[role="tabpanel"]')!;
    expect(panel).toBeVisible();
    expect(within(panel).getByTestId("recommended-channel")).toHaveTextContent("Recommended channel: 36 (5180 MHz)");
    const ch149 = rowsOf(panel).find((r) => r.cells[0].textContent === "149")!;
    expect(cellTexts(ch149)).toEqual(["149", "1", "-60 dBm", "1", "0", "Congested"]);
  });

  it("an empty scan still plans 2.4 GHz and says no AP was seen there", async () => {
    bridge({ check_permission: "granted", wifi_scan: [] });
    renderPage();
    await openTab("Channel Planner");
    await userEvent.click(screen.getByRole("button", { name: "Analyse" }));
    await screen.findByText("0 APs scanned");
    expect(screen.getByText("1 band detected")).toBeInTheDocument();
    expect(screen.getByText("No APs detected on this band.")).toBeInTheDocument();
    const graph = screen.getByRole("img", { name: "2.4 GHz channel utilisation" });
    // nothing is "avoid" with an empty band, so every candidate is drawn, none as used
    expect(graph.querySelectorAll("g[data-channel]")).toHaveLength(13);
    expect(graph.querySelectorAll('g[data-used="true"]')).toHaveLength(0);
    // with nothing seen there is nothing to weigh: no channel is recommended, and the page says why
    expect(graph.querySelectorAll('[data-testid="best-outline"]')).toHaveLength(0);
    expect(screen.queryByTestId("recommended-channel")).toBeNull();
    expect(screen.getByTestId("no-recommendation")).toHaveTextContent("No access point was seen on this band");
  });

  // The back end says there is no adapter in words of its own; an empty scan is an empty list.
  const NO_ADAPTER = () => {
    throw "No Wi-Fi adapter found";
  };
  it.each([
    ["Channel Planner", "Analyse", "its answer", NO_ADAPTER],
    ["WiFi", "Scan", "its answer", NO_ADAPTER],
  ])("without a Wi-Fi adapter, %s says so (told by %s) and recommends nothing", async (tab, button, _, answer) => {
    bridge({ check_permission: "granted", wifi_scan: answer });
    renderPage();
    await openTab(tab);
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(await screen.findByText("No Wi-Fi adapter to scan with")).toBeInTheDocument();
    expect(screen.queryByText(/APs? scanned|No access points found/)).toBeNull();
    expect(screen.queryByTestId("recommended-channel")).toBeNull();
    expect(screen.queryByRole("img", { name: /channel utilisation/ })).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
    act(() => LocaleStore.getState().setLocale("fr"));
    expect(await screen.findByText("Aucun adaptateur Wi-Fi pour analyser")).toBeInTheDocument();
    act(() => LocaleStore.getState().setLocale("en"));
  });
});

// Every scan of the page says it runs while nothing is on screen yet, and says so when it finds nothing.
describe("a scan that runs, then finds nothing", () => {
  it.each([
    ["DHCP Probe", "Probe", "dhcp_probe", "Waiting for DHCP offers…", "No DHCP offers received"],
    ["mDNS / SSDP", "Discover", "lan_discover", "Listening for mDNS and SSDP answers…", "No mDNS services answered."],
    ["WiFi", "Scan", "wifi_scan", "Scanning for WiFi networks…", "No access points found"],
    ["Channel Planner", "Analyse", "wifi_scan", "Scanning for WiFi networks…", "No APs detected on this band."],
  ])("%s", async (tab, button, cmd, running, nothing) => {
    let answer: (v: unknown) => void = () => undefined;
    bridge({
      list_interfaces: IFACES,
      check_permission: "authorized",
      [cmd]: () => new Promise((resolve) => (answer = resolve)),
    });
    renderPage();
    await openTab(tab);
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(await screen.findByText(running)).toBeInTheDocument();
    await act(async () => answer([]));
    expect(await screen.findByText(nothing)).toBeInTheDocument();
    expect(screen.queryByText(running)).toBeNull();
  });
});
