import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { refreshOuiRegistry, resetOuiRegistryForTests, setOuiRegistryBase } from "../../features/oui/registry";
import { asnResource } from "./BgpTab";
import { setEndpoints } from "./endpoints";
import ToolsPage from "./ToolsPage";

initI18n();
setEndpoints({ ripestat: "http://127.0.0.1:9/ripe", ipEcho: "http://127.0.0.1:9/echo" });

afterEach(() => {
  delete window.__VEXTORIN__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function page() {
  render(
    <MemoryRouter>
      <ToolsPage />
    </MemoryRouter>,
  );
  await screen.findByLabelText("IP address or CIDR", undefined, { timeout: 10_000 });
}

async function openTab(name: string) {
  await userEvent.click(screen.getByRole("tab", { name }));
  const panel = screen.getByRole("tabpanel");
  await waitFor(() => expect(panel.childElementCount).toBeGreaterThan(0), { timeout: 10_000 });
  // A tab that has just loaded subscribes to its kept values in its first effects: run them
  // before a test types, or a busy machine shows the change only later.
  await act(async () => {});
  return panel;
}

function replaceText(input: HTMLElement, value: string) {
  fireEvent.change(input, { target: { value } });
}

describe("Subnet tab", () => {
  it("splits a typed CIDR, clamps the prefix and flags invalid text", async () => {
    await page();
    const input = screen.getByLabelText("IP address or CIDR");
    replaceText(input, "10.0.0.1/33");
    // A tab that has just loaded subscribes to the kept values in its first
    // effects: a change that comes before them shows once they have run.
    await waitFor(() => expect(input).toHaveValue("10.0.0.1/33"));
    expect(screen.getByTestId("subnet-prefix")).toHaveTextContent("/32 · 255.255.255.255");
    expect(screen.getByText("/32 host route")).toBeInTheDocument();
    replaceText(input, "192.168.001.1");
    expect(screen.getByText("Invalid")).toBeInTheDocument();
    expect(screen.queryByText("Addressing")).toBeNull();
  });

  const cidrs = [
    { cidr: "10.0.0.1/31", address: "10.0.0.1", prefix: 31, network: "10.0.0.0/31" },
    { cidr: "2001:db8::1/64", address: "2001:db8::1", prefix: 64, network: "2001:db8::/64" },
  ];
  const entries = [
    { how: "typed key by key", enter: (input: HTMLElement, text: string) => userEvent.type(input, text) },
    { how: "pasted", enter: (input: HTMLElement, text: string) => (input.focus(), userEvent.paste(text)) },
  ];
  it.each(cidrs.flatMap((c) => entries.map((e) => ({ ...c, ...e }))))(
    "$cidr $how gives what the slider gives",
    async ({ cidr, address, prefix, network, enter }) => {
      await page();
      const input = screen.getByLabelText("IP address or CIDR");
      await userEvent.clear(input);
      await enter(input, cidr);
      expect(input).toHaveValue(cidr);
      expect(screen.getByText(network)).toBeInTheDocument();
      const typed = screen.getByRole("tabpanel").textContent;

      replaceText(input, address);
      fireEvent.change(screen.getByRole("slider", { name: "Prefix" }), { target: { value: String(prefix) } });
      expect(screen.getByRole("tabpanel").textContent).toBe(typed);
    },
  );

  it("moving the slider rewrites a typed prefix", async () => {
    await page();
    const input = screen.getByLabelText("IP address or CIDR");
    replaceText(input, "10.0.0.1/31");
    fireEvent.change(screen.getByRole("slider", { name: "Prefix" }), { target: { value: "8" } });
    expect(input).toHaveValue("10.0.0.1/8");
    expect(screen.getByText("10.0.0.0/8")).toBeInTheDocument();
  });

  it("shows the IPv6 prefix", async () => {
    await page();
    replaceText(screen.getByLabelText("IP address or CIDR"), "2001:db8::1/48");
    expect(screen.getByText("IPv6 prefix")).toBeInTheDocument();
    expect(screen.getByText("2001:db8:0:ffff:ffff:ffff:ffff:ffff")).toBeInTheDocument();
    expect(screen.getByText("1.20 × 10²⁴")).toBeInTheDocument();
  });
});

describe("MAC / OUI tab", () => {
  it("looks up vendors and follows a registry replacement", async () => {
    resetOuiRegistryForTests();
    await page();
    const panel = await openTab("MAC / OUI");
    expect(within(panel).getByText(/116 bundled OUI entries/)).toBeInTheDocument();
    const input = within(panel).getByLabelText("MAC address or OUI");
    replaceText(input, "00-00-0C-12-34-56");
    expect(screen.getByTestId("mac-vendor")).toHaveTextContent("Cisco Systems");
    replaceText(input, "AB:CD:EF");
    expect(screen.getByTestId("mac-vendor")).toHaveTextContent("Unknown vendor");
    expect(within(panel).getByText(/Not in the bundled set/)).toBeInTheDocument();

    const table: Record<string, string> = { ABCDEF: "Example Vendor" };
    for (let i = 0; i < 200; i++) table[i.toString(16).padStart(6, "0").toUpperCase()] = `V${i}`;
    setOuiRegistryBase("http://127.0.0.1:9/oui/");
    vi.stubGlobal("fetch", async (url: string) =>
      url.endsWith("manifest.json")
        ? new Response(JSON.stringify({ files: [{ name: "oui.json.gz" }] }))
        : new Response(JSON.stringify(table)),
    );
    refreshOuiRegistry();
    await waitFor(() => expect(screen.getByTestId("mac-vendor")).toHaveTextContent("Example Vendor"));
    expect(within(panel).getByText("201 IEEE OUI entries")).toBeInTheDocument();
    replaceText(input, "12345");
    expect(within(panel).getByText("Not a valid MAC")).toBeInTheDocument();
    resetOuiRegistryForTests();
    setOuiRegistryBase("");
  });
});

describe("IP Inspector tab", () => {
  it("classifies, then asks GeoIP once the typing settles", async () => {
    const bridge = installFakeBridge((cmd, args) =>
      cmd === "geoip_lookup" ? { hasDatabase: true, city: "Leeds", country: `GB ${String(args.ip)}` } : null,
    );
    await page();
    const panel = await openTab("IP Inspector");
    const input = within(panel).getByLabelText("IP address");
    replaceText(input, "100.64.1.1");
    replaceText(input, "100.64.1.2");
    expect(screen.getByTestId("ip-category")).toHaveTextContent("Shared (CGNAT)");
    expect(within(panel).getByText("0x64400102")).toBeInTheDocument();
    await waitFor(() => expect(within(panel).getByText("Leeds, GB 100.64.1.2")).toBeInTheDocument());
    expect(bridge.calls.filter((c) => c.cmd === "geoip_lookup")).toEqual([{ cmd: "geoip_lookup", args: { ip: "100.64.1.2" } }]);
    replaceText(input, "1.2.3");
    expect(within(panel).getByText("Not a valid IP address")).toBeInTheDocument();
  });

  it("Detect My IP fills the input, and says when the echo service fails", async () => {
    const fetchMock = vi.fn(async () => new Response(JSON.stringify({ ip: "203.0.113.7" })));
    vi.stubGlobal("fetch", fetchMock);
    await page();
    const panel = await openTab("IP Inspector");
    await userEvent.click(within(panel).getByRole("button", { name: "Detect My IP" }));
    await waitFor(() => expect(within(panel).getByLabelText("IP address")).toHaveValue("203.0.113.7"));
    expect(fetchMock).toHaveBeenCalledWith("http://127.0.0.1:9/echo?format=json", expect.anything());

    fetchMock.mockImplementation(async () => new Response("busy", { status: 503 }));
    await userEvent.click(within(panel).getByRole("button", { name: "Detect My IP" }));
    expect(await within(panel).findByRole("alert")).toHaveTextContent(/ipify/);
    expect(within(panel).getByLabelText("IP address")).toHaveValue("203.0.113.7");
  });
});

describe("BGP / ASN tab", () => {
  it.each([
    ["as13335", "AS13335"],
    ["AS13335", "AS13335"],
    ["13335", "AS13335"],
    ["1.1.1.0/24", null],
    ["AS", null],
  ])("asnResource(%s)", (text, out) => expect(asnResource(text)).toBe(out));

  it("shows neighbours and prefixes of an ASN, and inspects a neighbour", async () => {
    const urls: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      urls.push(url);
      const data = url.includes("asn-neighbours")
        ? {
            neighbours: [
              { asn: 174, type: "left" },
              { asn: 64500, type: "right" },
            ],
          }
        : url.includes("announced-prefixes")
          ? { prefixes: [{ prefix: "1.1.1.0/24" }] }
          : url.includes("routing-status")
            ? { bgp_state: "announced", visibility_status: "full" }
            : { prefix: "1.1.1.0/24", asns: [{ asn: 13335, holder: "EXAMPLE-NET" }] };
      return new Response(JSON.stringify({ data }));
    });
    await page();
    const panel = await openTab("BGP / ASN");
    const input = within(panel).getByLabelText("IP Address, CIDR Prefix, or ASN");
    replaceText(input, " as13335 ");
    await userEvent.click(within(panel).getByRole("button", { name: "Lookup" }));
    expect(await within(panel).findByText("BGP Neighbours / Peerings (2)")).toBeInTheDocument();
    expect(within(panel).getByText("Provider / Peer")).toBeInTheDocument();
    expect(within(panel).getByText("Announced Prefixes (1)")).toBeInTheDocument();
    expect(urls.sort()).toEqual([
      "http://127.0.0.1:9/ripe/data/announced-prefixes/data.json?resource=AS13335",
      "http://127.0.0.1:9/ripe/data/asn-neighbours/data.json?resource=AS13335",
    ]);

    urls.length = 0;
    await userEvent.click(within(panel).getByRole("button", { name: "Route Status" }));
    expect(await within(panel).findByText("BGP Routing Status")).toBeInTheDocument();
    expect(input).toHaveValue("1.1.1.0/24");
    expect(urls).toContain("http://127.0.0.1:9/ripe/data/routing-status/data.json?resource=1.1.1.0%2F24");
    expect(within(panel).getByText("EXAMPLE-NET")).toBeInTheDocument();
  });

  it("a failed query shows the RIPEstat message", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.stubGlobal("fetch", async () => new Response("<html>", { status: 200 }));
    await page();
    const panel = await openTab("BGP / ASN");
    expect(within(panel).getByText("Inspect BGP Routing")).toBeInTheDocument();
    await userEvent.click(within(panel).getByRole("button", { name: "Lookup" }));
    expect(await within(panel).findByText(/Failed to query RIPE Stat API/)).toBeInTheDocument();
  });
});

describe("VLSM Planner tab", () => {
  it("plans the default request and reports what does not fit", async () => {
    await page();
    const panel = await openTab("VLSM Planner");
    expect(within(panel).getByText("4 subnets allocated")).toBeInTheDocument();
    expect(within(panel).getByText("45% of 256 addresses used")).toBeInTheDocument();
    expect(within(panel).getByText("Aggregated to 1 block")).toBeInTheDocument();
    expect(within(panel).getByText("192.168.1.42 is within 192.168.1.0/24")).toBeInTheDocument();
    replaceText(within(panel).getByLabelText("Required hosts"), "300");
    // The change shows once the tab's first effects have run, later on a busy machine.
    expect(await within(panel).findByRole("alert")).toHaveTextContent('Cannot fit "Subnet 1" (300 hosts → /23)');
  });

  it("a /31 for two hosts has both addresses as hosts and no broadcast, as does a /32", async () => {
    await page();
    const panel = await openTab("VLSM Planner");
    const cells = (cidr: string) =>
      within(within(panel).getByText(cidr).closest("tr")!)
        .getAllByRole("cell")
        .map((c) => c.textContent);
    expect(cells("192.168.1.112/31").slice(2)).toEqual(["192.168.1.112 – 192.168.1.113", "2", "—"]);
    expect(cells("192.168.1.96/28").slice(2)).toEqual(["192.168.1.97 – 192.168.1.110", "14", "192.168.1.111"]);
    replaceText(within(panel).getByLabelText("Required hosts"), "1");
    await waitFor(() => expect(cells("192.168.1.0/32").slice(2)).toEqual(["192.168.1.0 – 192.168.1.0", "1", "—"]));
    replaceText(within(panel).getByLabelText("Network"), "192.168.1.42/31");
    expect(await within(panel).findByText("network 192.168.1.42 · no broadcast, every address is a host")).toBeInTheDocument();
  });
});

describe("text tabs", () => {
  it("Config Diff: identical inputs have no differences", async () => {
    await page();
    const panel = await openTab("Config Diff");
    expect(within(panel).getByText("Compare two configurations")).toBeInTheDocument();
    replaceText(within(panel).getByLabelText(/Baseline \(A\)/), "hostname r1\n");
    replaceText(within(panel).getByLabelText(/Compare \(B\)/), "hostname r1\n");
    expect(await within(panel).findByText("No differences")).toBeInTheDocument();
    replaceText(within(panel).getByLabelText(/Compare \(B\)/), "hostname r2\n");
    expect(await within(panel).findByText("+1")).toBeInTheDocument();
  });

  it("Encode / Hash: Base64 both ways with its digests", async () => {
    await page();
    const panel = await openTab("Encode / Hash");
    expect(within(panel).getByText(/Enter input above to compute/)).toBeInTheDocument();
    replaceText(within(panel).getByLabelText("Input"), "abc");
    expect(screen.getByTestId("encode-output")).toHaveTextContent("YWJj");
    expect(screen.getByTestId("hash-MD5")).toHaveTextContent("900150983cd24fb0d6963f7d28e17f72");
    await waitFor(() =>
      expect(screen.getByTestId("hash-SHA-256")).toHaveTextContent("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"),
    );
    await userEvent.click(within(panel).getByRole("radio", { name: "decode" }));
    replaceText(within(panel).getByLabelText("Input"), "YWJj");
    expect(screen.getByTestId("encode-output")).toHaveTextContent(/^abc$/);
    replaceText(within(panel).getByLabelText("Input"), "YWJjZ");
    expect(within(panel).getByRole("alert")).toHaveTextContent(
      "This Base64 text has an impossible length: one character too many or too few.",
    );
    replaceText(within(panel).getByLabelText("Input"), "//79");
    expect(within(panel).getByRole("alert")).toHaveTextContent("The decoded bytes are not UTF-8 text, so they cannot be shown.");
  });

  it("Generators: a password needs a character set", async () => {
    await page();
    const panel = await openTab("Generators");
    expect(screen.getByTestId("gen-uuid").textContent).toMatch(/^[0-9a-f-]{36}$/);
    for (const name of ["A–Z", "a–z", "0–9", "!@#"]) await userEvent.click(within(panel).getByLabelText(name));
    expect(screen.getByTestId("gen-password")).toHaveTextContent("—");
    await userEvent.click(within(panel).getByLabelText("0–9"));
    await userEvent.click(within(panel).getByLabelText("No look-alikes"));
    expect(screen.getByTestId("gen-password").textContent).toMatch(/^[2-9]{20}$/);
    expect(within(panel).getByText("≈ 60 bits of entropy · pool of 8 characters")).toBeInTheDocument();
    expect(within(panel).getByText("strong")).toBeInTheDocument();
    replaceText(within(panel).getByLabelText("OUI prefix"), "00:11:22");
    expect(screen.getByTestId("gen-mac").textContent).toMatch(/^00:11:22:/);
    expect(within(panel).getByText("Fixed OUI")).toBeInTheDocument();
  });
});

describe("QR Code tab", () => {
  it("saves through the desktop save dialog and writes the PNG bytes", async () => {
    const bridge = installFakeBridge((cmd) => (cmd === "shell:dialog:save" ? "/tmp/out.png" : null));
    await page();
    const panel = await openTab("QR Code");
    expect(within(panel).getByText("Start typing to preview")).toBeInTheDocument();
    expect(within(panel).getByRole("button", { name: "Save PNG" })).toBeDisabled();
    await userEvent.click(within(panel).getByRole("radio", { name: "WiFi" }));
    expect(within(panel).getByText("Enter an SSID to preview")).toBeInTheDocument();
    replaceText(within(panel).getByLabelText("Network name (SSID)"), "lab;net");
    expect(within(panel).getByText('WIFI QR for "lab;net"')).toBeInTheDocument();
    await userEvent.click(within(panel).getByRole("button", { name: "Save PNG" }));
    await waitFor(() => expect(bridge.calls.map((c) => c.cmd)).toEqual(["shell:dialog:save", "shell:fs:write_file"]));
    expect(bridge.calls[0].args).toMatchObject({
      title: "Save QR Code",
      defaultPath: "qrcode.png",
      filters: [{ name: "PNG Image", extensions: ["png"] }],
    });
    const write = bridge.calls[1].args as { path: string; data: number[] };
    expect(write.path).toBe("/tmp/out.png");
    expect(write.data.slice(0, 4)).toEqual([0x89, 0x50, 0x4e, 0x47]);
  });

  it("a cancelled dialog writes nothing; a failed write is shown", async () => {
    let answer: unknown = null;
    const bridge = installFakeBridge((cmd) => {
      if (cmd === "shell:dialog:save") return answer;
      throw new Error("disk full");
    });
    await page();
    const panel = await openTab("QR Code");
    replaceText(within(panel).getByLabelText("Text"), "hello");
    await userEvent.click(within(panel).getByRole("button", { name: "Save PNG" }));
    await waitFor(() => expect(bridge.calls.map((c) => c.cmd)).toEqual(["shell:dialog:save"]));
    await act(async () => {});
    expect(bridge.calls).toHaveLength(1);
    answer = "/tmp/x.png";
    await userEvent.click(within(panel).getByRole("button", { name: "Save PNG" }));
    expect(await within(panel).findByRole("alert")).toHaveTextContent("Disk full");
  });
});

describe("QR Code copy", () => {
  it("copies the payload text when the image cannot go on the clipboard", async () => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal("navigator", Object.assign(Object.create(navigator), { clipboard: { writeText } }));
    await page();
    const panel = await openTab("QR Code");
    replaceText(within(panel).getByLabelText("Text"), "switch-07 console");
    await userEvent.click(within(panel).getByRole("button", { name: "Copy PNG" }));
    expect(await within(panel).findByRole("button", { name: "Copied!" })).toBeInTheDocument();
    expect(writeText).toHaveBeenCalledWith("switch-07 console");
  });
});
