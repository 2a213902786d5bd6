import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { PathStore } from "../../features/mtr/store";
import { initI18n, LocaleStore } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import DiagnosticsPage from "./DiagnosticsPage";
import { stopTrace, TraceStore } from "./traceStore";

initI18n();

const initialTrace = TraceStore.getState();
beforeEach(() => TraceStore.setState(initialTrace, true));
afterEach(() => {
  cleanup();
  act(() => LocaleStore.getState().setLocale("en"));
  if (TraceStore.getState().running) stopTrace();
  delete window.__VEXTORIN__;
});

async function openTab(name: string | RegExp) {
  await userEvent.click(screen.getByRole("tab", { name }));
}

async function fill(label: string, value: string) {
  const input = screen.getByLabelText(label);
  await userEvent.clear(input);
  if (value) await userEvent.paste(value);
}

const row = (ttl: number, over = {}) => ({
  ttl,
  hosts: [`10.0.0.${ttl}`],
  sent: 1,
  recv: 1,
  lossPct: 0,
  lastMs: 1,
  avgMs: 1,
  ...over,
});

describe("DiagnosticsPage", () => {
  it("outside the desktop shell every tab shows the desktop-only card", async () => {
    render(<DiagnosticsPage />);
    expect(screen.getByText("Available in the desktop app")).toBeInTheDocument();
    await openTab("WHOIS");
    expect(screen.getByText("Available in the desktop app")).toBeInTheDocument();
  });

  it("DNS sends a blank nameserver as null and trims a given one", async () => {
    const fake = installFakeBridge(() => ({
      records: [{ name: "example.com.", rtype: "A", ttl: 300, value: "192.0.2.1" }],
      queryMs: 4.25,
      resolver: "system",
    }));
    render(<DiagnosticsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Lookup" }));
    expect(fake.calls.at(-1)!.args).toEqual({ host: "example.com", record: "A", server: null });
    expect(await screen.findByText("1 record")).toBeInTheDocument();
    expect(screen.getByText("4.3 ms")).toBeInTheDocument();
    await fill("Custom nameserver (optional)", " 1.1.1.1 ");
    await userEvent.click(screen.getByRole("button", { name: "Lookup" }));
    expect(fake.calls.at(-1)!.args.server).toBe("1.1.1.1");
  });

  it("DNS shows a server's TTL and none for an answer of the hosts file", async () => {
    installFakeBridge(() => ({
      records: [
        { name: "printer.lan.", rtype: "A", ttl: null, value: "198.51.100.7" },
        { name: "www.example.com.", rtype: "A", ttl: 300, value: "192.0.2.1" },
      ],
      queryMs: 1,
      resolver: "system",
    }));
    render(<DiagnosticsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Lookup" }));
    const items = await screen.findAllByRole("listitem");
    expect(items[0]).not.toHaveTextContent("TTL");
    expect(items[1]).toHaveTextContent("TTL 300");
  });

  it("propagation asks all eight resolvers; an empty answer fails its row", async () => {
    const fake = installFakeBridge((_cmd, args) => {
      if (args.server === "9.9.9.9") throw new Error("timed out");
      if (args.server === "8.8.8.8") return { records: [], queryMs: 3, resolver: "8.8.8.8:53 (UDP)" };
      return { records: [{ name: "x", rtype: "A", ttl: 1, value: "192.0.2.7" }], queryMs: 2, resolver: "r" };
    });
    render(<DiagnosticsPage />);
    await openTab("DNS Propagation");
    await fill("Hostname", "   ");
    await userEvent.click(screen.getByRole("button", { name: "Check Propagation" }));
    expect(fake.calls).toHaveLength(0);
    await fill("Hostname", " example.com ");
    await userEvent.click(screen.getByRole("button", { name: "Check Propagation" }));
    expect(fake.calls.map((c) => c.args.server)).toEqual([
      "8.8.8.8",
      "1.1.1.1",
      "9.9.9.9",
      "94.140.14.14",
      "114.114.114.114",
      "77.88.8.8",
      "139.130.4.4",
      "143.106.2.5",
    ]);
    expect(fake.calls[0].args.host).toBe("example.com");
    const us = await screen.findByTestId("resolver-us");
    await waitFor(() => expect(us).toHaveTextContent("No records returned"));
    expect(within(us).getByText("Fail")).toBeInTheDocument();
    expect(screen.getByTestId("resolver-ch")).toHaveTextContent("Timed out");
    expect(screen.getByTestId("resolver-eu")).toHaveTextContent("192.0.2.7");
    expect(within(screen.getByTestId("resolver-eu")).getByText("OK")).toBeInTheDocument();
  });

  it("traceroute with 5 rounds stops itself at the fifth round", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "start_mtr" ? "127.0.0.1" : null));
    render(<DiagnosticsPage />);
    await openTab("Traceroute");
    await fill("Target host or IP", " 127.0.0.1 ");
    await userEvent.selectOptions(screen.getByLabelText("Rounds"), "5");
    await userEvent.click(screen.getByRole("button", { name: "Trace" }));
    expect(fake.calls.at(-1)).toEqual({ cmd: "start_mtr", args: { target: "127.0.0.1", options: { protocol: "icmp" } } });
    act(() => fake.emit("mtr://update", { target: "127.0.0.1", targetIp: "127.0.0.1", round: 4, hops: [row(1)] }));
    expect(screen.getByRole("status")).toHaveTextContent("Running");
    expect(fake.calls.some((c) => c.cmd === "stop_mtr")).toBe(false);
    act(() => fake.emit("mtr://update", { target: "127.0.0.1", targetIp: "127.0.0.1", round: 5, hops: [row(1)] }));
    expect(screen.getByRole("status")).toHaveTextContent("Complete");
    expect(screen.getByRole("status")).toHaveTextContent("Round 5 / 5");
    expect(fake.calls.at(-1)!.cmd).toBe("stop_mtr");
    expect(fake.listenerCount("mtr://update")).toBe(0);
    expect(screen.getByTestId("trace-output")).toHaveTextContent("10.0.0.1");
  });

  it("a privilege error shows the retry card, not the banner, and the retry runs unprivileged", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "start_mtr" ? "127.0.0.1" : null));
    render(<DiagnosticsPage />);
    await openTab("Traceroute");
    await userEvent.click(screen.getByRole("button", { name: "Trace" }));
    act(() => fake.emit("mtr://error", { message: "Operation not permitted", needsPrivilege: true }));
    expect(screen.getByText("Elevated privileges required")).toBeInTheDocument();
    expect(screen.queryByText("Operation not permitted")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Retry in unprivileged mode" }));
    expect(fake.calls.filter((c) => c.cmd === "start_mtr").at(-1)!.args.options).toEqual({ protocol: "icmp", unprivileged: true });
  });

  it("where unprivileged ICMP is refused too, it names the Linux setting and traces with UDP or TCP", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "start_mtr" ? "127.0.0.1" : null));
    render(<DiagnosticsPage />);
    await openTab("Traceroute");
    await userEvent.click(screen.getByRole("button", { name: "Trace" }));
    act(() => fake.emit("mtr://error", { message: "Operation not permitted", needsPrivilege: true }));
    await userEvent.click(screen.getByRole("button", { name: "Retry in unprivileged mode" }));
    act(() => fake.emit("mtr://error", { message: "Permission denied", needsPrivilege: true }));
    expect(screen.getByText(/net\.ipv4\.ping_group_range/)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Retry in unprivileged mode" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Trace with UDP" }));
    expect(fake.calls.filter((c) => c.cmd === "start_mtr").at(-1)!.args.options).toEqual({ protocol: "udp", unprivileged: true });
    expect(screen.getByLabelText("Protocol")).toHaveValue("udp");
  });

  it("a trace goes on while the page is away and its hops are there when it shows again", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "start_mtr" ? "127.0.0.1" : null));
    const first = render(<DiagnosticsPage />);
    await openTab("Traceroute");
    await fill("Target host or IP", "127.0.0.1");
    await userEvent.selectOptions(screen.getByLabelText("Rounds"), "0");
    await userEvent.click(screen.getByRole("button", { name: "Trace" }));
    await waitFor(() => expect(fake.calls.some((c) => c.cmd === "start_mtr")).toBe(true));
    first.unmount();
    expect(fake.calls.some((c) => c.cmd === "stop_mtr")).toBe(false);
    fake.emit("mtr://update", { target: "127.0.0.1", targetIp: "127.0.0.1", round: 3, hops: [row(1)] });
    render(<DiagnosticsPage />);
    expect(screen.getByLabelText("Target host or IP")).toHaveValue("127.0.0.1");
    expect(screen.getByTestId("trace-output")).toHaveTextContent("10.0.0.1");
    expect(screen.getByRole("status")).toHaveTextContent("Round 3");
    await userEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(fake.calls.at(-1)!.cmd).toBe("stop_mtr");
  });

  it("a trace started on the path page ends this one without stopping the back end's new session", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "start_mtr" ? "127.0.0.1" : null));
    render(<DiagnosticsPage />);
    await openTab("Traceroute");
    await userEvent.selectOptions(screen.getByLabelText("Rounds"), "0");
    await userEvent.click(screen.getByRole("button", { name: "Trace" }));
    await waitFor(() => expect(TraceStore.getState().running).toBe(true));
    act(() => PathStore.setState({ running: true }));
    expect(screen.getByRole("button", { name: "Trace" })).toBeInTheDocument();
    act(() => fake.emit("mtr://update", { target: "x", targetIp: "127.0.0.9", round: 1, hops: [row(1)] }));
    expect(screen.queryByTestId("trace-output")).toBeNull();
    expect(fake.calls.some((c) => c.cmd === "stop_mtr")).toBe(false);
    PathStore.setState({ running: false });
  });

  it("a new scan of another host takes the last result off screen until its own arrives", async () => {
    let finish: (rows: unknown) => void = () => {};
    installFakeBridge((cmd, args) => {
      if (cmd === "parse_ports_spec") return [22];
      if (args.target === "127.0.0.1") return [{ port: 22, open: true, service: "ssh", state: "open" }];
      return new Promise((resolve) => (finish = resolve));
    });
    render(<DiagnosticsPage />);
    await openTab("Port Scan");
    await userEvent.click(screen.getByRole("button", { name: "Scan" }));
    const first = await screen.findByTestId("port-scan-result");
    expect(first).toHaveTextContent("127.0.0.1");
    expect(first).toHaveTextContent("1 open");

    await fill("Target host or IP", "127.0.0.2");
    await userEvent.click(screen.getByRole("button", { name: "Scan" }));
    expect(await screen.findByText("Scanning 127.0.0.2…")).toBeInTheDocument();
    expect(screen.queryByTestId("port-scan-result")).toBeNull();
    await act(async () => finish([{ port: 22, open: false, service: "ssh", state: "closed" }]));
    const second = await screen.findByTestId("port-scan-result");
    expect(second).toHaveTextContent("127.0.0.2");
    expect(second).toHaveTextContent("0 open");
  });

  it("open ports come first as tiles; closed and filtered ports are compact runs, told apart, in the page's language", async () => {
    const rows = Array.from({ length: 1024 }, (_, i) => {
      const port = i + 1;
      const state = port === 22 || port === 80 ? "open" : port === 443 || port === 445 ? "filtered" : "closed";
      return { port, open: state === "open", service: null, state };
    });
    installFakeBridge((cmd) => (cmd === "parse_ports_spec" ? rows.map((r) => r.port) : rows));
    render(<DiagnosticsPage />);
    await openTab("Port Scan");
    await userEvent.click(screen.getByRole("button", { name: "Scan" }));
    const result = await screen.findByTestId("port-scan-result");
    expect(
      within(result)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["22", "80"]);
    const closed = result.querySelector('[data-state="closed"]')!;
    const filtered = result.querySelector('[data-state="filtered"]')!;
    expect(closed).toHaveTextContent("1–21, 23–79, 81–442, 444, 446–1024");
    expect(filtered).toHaveTextContent("443, 445");
    expect(within(result).getByRole("list").compareDocumentPosition(closed) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(result).toHaveTextContent("1020 closed");
    expect(result).toHaveTextContent("2 filtered");

    expect(within(result).getAllByRole("img", { name: "Open" })).toHaveLength(2);
    expect(within(closed as HTMLElement).getByRole("img", { name: "Closed" })).toBeInTheDocument();
    expect(within(filtered as HTMLElement).getByRole("img", { name: "Filtered" })).toBeInTheDocument();
    act(() => LocaleStore.getState().setLocale("de"));
    expect(within(result).getAllByRole("img", { name: "Offen" })).toHaveLength(2);
    expect(within(closed as HTMLElement).getByRole("img", { name: "Geschlossen" })).toBeInTheDocument();
    expect(within(filtered as HTMLElement).getByRole("img", { name: "Gefiltert" })).toBeInTheDocument();
  });

  it("a port spec the back end rejects is shown and no scan runs", async () => {
    const fake = installFakeBridge((cmd) => {
      if (cmd === "parse_ports_spec") throw new Error("Invalid port: 70000");
      return [];
    });
    render(<DiagnosticsPage />);
    await openTab("Port Scan");
    await fill("Ports", "70000");
    await userEvent.click(screen.getByRole("button", { name: "Scan" }));
    expect(await screen.findByText("Invalid port: 70000")).toBeInTheDocument();
    expect(fake.calls.map((c) => c.cmd)).toEqual(["parse_ports_spec"]);
  });

  it.each([
    ["en", "99999", "Port must be between 1 and 65535"],
    ["fr", "99999", "Le port doit être compris entre 1 et 65535"],
    ["fr", "abc", "Le port doit être compris entre 1 et 65535"],
  ])("TLS in %s checks the port %s before it calls", async (lng, port, shown) => {
    const fake = installFakeBridge(() => null);
    act(() => LocaleStore.getState().setLocale(lng as "en" | "fr"));
    render(<DiagnosticsPage />);
    await openTab(lng === "en" ? "TLS / SSL" : /TLS/);
    const portField = screen.getAllByRole("textbox")[1];
    await userEvent.clear(portField);
    await userEvent.paste(port);
    await userEvent.click(screen.getByRole("button", { name: lng === "en" ? "Check" : /Vérifier/ }));
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(fake.calls.map((c) => c.cmd)).not.toContain("tls_inspect");
  });

  it.each([
    ["DNS", "Nom d'hôte", "Rechercher", "dns_lookup", "Saisissez un nom d'hôte ou une IP à rechercher"],
    ["WHOIS", "Domaine ou IP", "Rechercher", "whois_lookup", "Saisissez un domaine ou une adresse IP"],
    ["TLS / SSL", "Hôte", "Vérifier", "tls_inspect", "Saisissez un hôte à inspecter"],
    ["Port Scan", "Hôte ou IP cible", "Analyser", "parse_ports_spec", "Saisissez un hôte ou une IP cible"],
    ["Traceroute", "Hôte ou IP cible", "Tracer", "start_mtr", "Un hôte ou une IP cible est requis"],
    [
      "Wake-on-LAN",
      "Adresse MAC cible",
      "Envoyer le paquet magique",
      "wake_on_lan",
      "Saisissez une adresse MAC à 12 chiffres (p. ex. 00:1A:2B:3C:4D:5E)",
    ],
  ])("%s refuses a blank %s in the page's language without a call", async (tab, label, button, cmd, shown) => {
    const fake = installFakeBridge(() => null);
    render(<DiagnosticsPage />);
    await openTab(tab);
    act(() => LocaleStore.getState().setLocale("fr"));
    await fill(label, "  ");
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(fake.calls.map((c) => c.cmd)).not.toContain(cmd);
  });

  it("TLS sends 443 for an empty port and marks a certificate near expiry", async () => {
    const fake = installFakeBridge(() => ({
      subject: "CN=test",
      issuer: "CN=test",
      notBefore: "a",
      notAfter: "b",
      daysRemaining: 13,
      sans: [],
      serial: "01",
      sigAlg: "ecdsa-with-SHA256",
      version: "V3",
      expired: false,
      selfSigned: true,
    }));
    render(<DiagnosticsPage />);
    await openTab("TLS / SSL");
    await fill("Port", "");
    await userEvent.click(screen.getByRole("button", { name: "Check" }));
    expect(fake.calls.at(-1)!.args.port).toBe(443);
    expect(await screen.findByText("Expires in 13d")).toBeInTheDocument();
    expect(screen.getByText("Self-signed")).toBeInTheDocument();
    expect(screen.getByText("No SANs present.")).toBeInTheDocument();
  });

  it("Wake-on-LAN with a blank broadcast reports the limited broadcast", async () => {
    const fake = installFakeBridge(() => null);
    render(<DiagnosticsPage />);
    await openTab("Wake-on-LAN");
    await fill("Target MAC address", "00:1A:2B:3C:4D:5E");
    await userEvent.click(screen.getByRole("button", { name: "Send magic packet" }));
    expect(fake.calls.at(-1)).toEqual({ cmd: "wake_on_lan", args: { mac: "00:1A:2B:3C:4D:5E", broadcast: null } });
    expect(await screen.findByText("Magic packet sent to 00:1A:2B:3C:4D:5E via 255.255.255.255:9.")).toBeInTheDocument();
  });
});
