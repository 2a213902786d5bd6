// Fake-bridge tests of the Diagnostics, Switch Discovery, Topology and Devices pages.
import assert from "node:assert/strict";
import { calls, emit, installFakeBridge } from "./harness.mjs";

const IFACES = [
  { name: "lo", description: null, ipv4: ["127.0.0.1"], ipv6: ["::1"], mac: "00:00:00:00:00:00", is_up: true, is_loopback: true },
  { name: "eth0", description: null, ipv4: ["192.0.2.10"], ipv6: [], mac: "52:54:00:aa:bb:cc", is_up: true, is_loopback: false },
];
const DESKTOP = { is_npcap_available: true, list_interfaces: IFACES };

const NEIGHBOR = {
  protocol: "LLDP",
  deviceId: "core-sw1",
  portId: "ge-0/0/7",
  platform: null,
  software: "JunOS 21",
  vlan: 20,
  capabilities: ["Bridge", "Router"],
  mgmtAddress: "192.0.2.2",
  portDescription: "desk 7",
  sourceMac: "00:11:22:33:44:55",
  ttl: 120,
};

async function advanced(context) {
  await context.addInitScript(() => {
    if (sessionStorage.getItem("vx-seeded")) return;
    sessionStorage.setItem("vx-seeded", "1");
    localStorage.setItem("vextorin-mode", "pro");
  });
}

const waitForCall = (page, cmd) => page.waitForFunction((c) => window.__vxCalls.some((x) => x.cmd === c), cmd);
const lastCall = async (page, cmd) => (await calls(page)).filter((c) => c.cmd === cmd).at(-1);

export const diagTests = [
  {
    name: "diagnostics: DNS answer rows, and a 5-round traceroute that completes by itself",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        ...DESKTOP,
        dns_lookup: {
          records: [{ name: "example.com.", rtype: "MX", ttl: 300, value: "10 mail.example.com." }],
          queryMs: 3.21,
          resolver: "system",
        },
        start_mtr: "127.0.0.1",
      });
      await advanced(context);
      await page.goto(`${url}#/diagnostics`);
      await page.getByLabel("Record").selectOption("MX");
      await page.getByRole("button", { name: "Lookup" }).click();
      await page.getByText("10 mail.example.com.").waitFor();
      assert.deepEqual((await lastCall(page, "dns_lookup")).args, { host: "example.com", record: "MX", server: null });

      await page.getByRole("tab", { name: "Traceroute" }).click();
      await page.getByLabel("Target host or IP").fill("127.0.0.1");
      await page.getByLabel("Rounds").selectOption("5");
      await page.getByRole("button", { name: "Trace" }).click();
      await waitForCall(page, "start_mtr");
      const hop = {
        ttl: 1,
        hosts: ["127.0.0.1"],
        sent: 5,
        recv: 5,
        lossPct: 0,
        lastMs: 0.05,
        avgMs: 0.04,
        bestMs: 0.03,
        worstMs: 0.06,
        stddevMs: 0.01,
        jitterMs: 0.01,
        spark: [],
      };
      await emit(page, "mtr://update", { target: "127.0.0.1", targetIp: "127.0.0.1", round: 5, hops: [hop] });
      await page.getByRole("status").filter({ hasText: "Round 5 / 5" }).waitFor();
      await page.getByRole("status").filter({ hasText: "Complete" }).waitFor();
      await waitForCall(page, "stop_mtr");
      assert.match(await page.getByTestId("trace-output").textContent(), /^ 1\. 127\.0\.0\.1 +0\.0% +5\/5 +Last: 0\.1ms +Avg: 0\.0ms$/);
    },
  },
  {
    name: "switch discovery: a neighbour card, a logged port and its CSV saved through the shell",
    async run({ context, page, url }) {
      await installFakeBridge(context, { ...DESKTOP, save_text_file: true });
      await advanced(context);
      await page.goto(`${url}#/discovery`);
      await page.getByRole("button", { name: "Start listening" }).first().click();
      await waitForCall(page, "start_discovery");
      await emit(page, "discovery://listening", "eth0");
      await page.getByText("Listening on eth0").waitFor();
      await emit(page, "discovery://neighbor", NEIGHBOR);
      await emit(page, "discovery://neighbor", { ...NEIGHBOR, ttl: 90 });
      await page.getByText("holdtime 90s").waitFor();
      assert.equal(await page.getByTestId("neighbor-card").count(), 1);

      await page.getByRole("button", { name: "Log Port Details" }).click();
      await page.getByPlaceholder("Outlet / Location (e.g. Room 204)").fill("Room 204");
      await page.getByRole("button", { name: "Save" }).click();
      await page.getByRole("button", { name: "Audit Log" }).click();
      const panel = page.getByRole("region", { name: "Port Audit Log" });
      await panel.getByText("Room 204").waitFor();
      await panel.getByRole("button", { name: "Export CSV" }).click();
      await waitForCall(page, "save_text_file");
      const save = await lastCall(page, "save_text_file");
      assert.match(save.args.filename, /^switch-port-audit-[A-Za-z0-9._-]+\.csv$/);
      const [head, row] = save.args.contents.split("\r\n");
      assert.equal(head, '"Location","Timestamp","Protocol","Switch Name","Port ID","VLAN","MAC Address","Management IP"');
      assert.ok(row.startsWith('"Room 204",') && row.endsWith(',"LLDP","core-sw1","ge-0/0/7","20","00:11:22:33:44:55","192.0.2.2"'), row);
      assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem("vextorin_logged_ports"))).length, 1);
    },
  },
  {
    name: "topology: the map draws this host, a switch and swept hosts; SVG and PNG are saved",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        ...DESKTOP,
        subnet_sweep: [{ ip: "192.0.2.50", hostname: "nas.lan", mac: null, openPorts: [22, 445] }],
        save_text_file: true,
        save_binary_file: true,
      });
      await advanced(context);
      await page.goto(`${url}#/discovery`);
      await page.getByRole("button", { name: "Start listening" }).first().click();
      await emit(page, "discovery://neighbor", NEIGHBOR);
      await page.getByRole("navigation").getByRole("link", { name: "Topology", exact: true }).click();
      await page.getByRole("heading", { name: "Topology", level: 1 }).waitFor();
      await page.waitForFunction(() => document.querySelector('input[value="192.0.2.0/24"]'));
      await page.getByRole("button", { name: "Scan LAN" }).click();
      const map = page.getByRole("img", { name: "Network topology map" });
      await map.getByText("nas.lan").waitFor();
      await map.getByText("core-sw1").waitFor();
      await map.getByText("This host (eth0)").waitFor();
      assert.deepEqual((await lastCall(page, "subnet_sweep")).args, { cidr: "192.0.2.0/24", ports: [] });

      await page.getByRole("button", { name: "SVG", exact: true }).click();
      await waitForCall(page, "save_text_file");
      const svg = await lastCall(page, "save_text_file");
      assert.equal(svg.args.filename, "topology.svg");
      assert.ok(svg.args.contents.startsWith('<?xml version="1.0" encoding="UTF-8"?>'));
      assert.ok(!svg.args.contents.includes("var(--"), "theme colours resolved");

      await page.getByRole("button", { name: "PNG", exact: true }).click();
      await waitForCall(page, "save_binary_file");
      const png = await lastCall(page, "save_binary_file");
      assert.equal(png.args.filename, "topology.png");
      assert.deepEqual(png.args.data.slice(0, 4), [137, 80, 78, 71]);
    },
  },
  {
    name: "devices: the syslog receiver collects messages while another tab is shown",
    async run({ context, page, url }) {
      await installFakeBridge(context, { ...DESKTOP, syslog_start: 5140 });
      await advanced(context);
      await page.goto(`${url}#/devices`);
      await page.getByRole("tab", { name: "Syslog" }).click();
      await page.getByRole("button", { name: "Start receiver" }).click();
      await page.getByText("Listening on UDP :5140").waitFor();
      await page.getByRole("tab", { name: "SNMP" }).click();
      await emit(page, "syslog://message", {
        facility: 23,
        facilityName: "local7",
        severity: 3,
        severityName: "err",
        timestamp: "Dec 14 10:00:00",
        host: "sw1",
        message: "port ge-0/0/7 down",
        raw: "",
      });
      await page.getByRole("tab", { name: "Syslog" }).click();
      await page.getByText("port ge-0/0/7 down").waitFor();
      await page.getByText("ERR", { exact: true }).waitFor();
      await emit(page, "syslog://stopped", null);
      await page.getByRole("button", { name: "Start receiver" }).waitFor();
    },
  },
  {
    name: "long values stay inside the page: a 5,000-row walk of long OIDs keeps its columns in view, a 300-character host's error wraps",
    async run({ context, page, url }) {
      const suffix = "254.128.0.0.0.0.0.0.2.0.0.255.254.0.0.".repeat(3);
      const walk = Array.from({ length: 5000 }, (_, i) => ({
        oid: `1.3.6.1.2.1.4.34.1.3.2.16.${suffix}${i}`,
        name: "ipAddressIfIndex",
        type: "Integer",
        value: i % 2 ? String(i) : "fe80:0000:0000:0000:0200:00ff:fe00:0000:".repeat(3),
      }));
      const host = "h".repeat(300);
      await installFakeBridge(context, { ...DESKTOP, snmp_walk: walk, start_ping: { err: `ping: ${host}: Name or service not known` } });
      await advanced(context);
      await page.goto(`${url}#/devices`);
      const agent = page.getByLabel("Agent host (IP)");
      await agent.fill("127.0.0.1");
      await page.getByRole("button", { name: "Walk" }).click();
      await page.getByText("5000 vars").waitFor();
      await agent.fill("");
      await page.getByText("from 127.0.0.1").waitFor();

      const table = await page.getByTestId("snmp-table").evaluate((el) => {
        const main = el.closest("main").getBoundingClientRect();
        const heads = [...el.querySelectorAll("[role=columnheader]")].map((h) => h.getBoundingClientRect());
        return {
          rows: el.querySelectorAll("[role=row]").length,
          headsInside: heads.every((r) => r.left >= main.left && r.right <= main.right + 1),
          pageWide: document.documentElement.scrollWidth > document.documentElement.clientWidth + 1,
          mainWide: el.closest("main").scrollWidth > el.closest("main").clientWidth + 1,
          title: el.querySelector("[role=cell]").getAttribute("title"),
        };
      });
      assert.ok(table.rows < 200, `${table.rows} rows drawn of 5,000`);
      assert.equal(table.headsInside, true, "every column header within the page");
      assert.equal(table.pageWide, false, "the page scrolls sideways");
      assert.equal(table.mainWide, false, "the main area scrolls sideways");
      assert.equal(table.title, walk[0].oid);

      await page.goto(`${url}#/diagnostics`);
      await page.getByRole("tab", { name: "Ping" }).click();
      await page.getByLabel("Target Host or IP").fill(host);
      await page.getByRole("button", { name: "Start Ping" }).click();
      // Refused before it is asked: the page's own words quote the whole name.
      const alert = page.getByRole("alert").filter({ hasText: "is not a host name or IP address" });
      await alert.waitFor();
      const wide = await alert.evaluate((el) => {
        const main = el.closest("main");
        const text = el.querySelector("p");
        return {
          page: document.documentElement.scrollWidth > document.documentElement.clientWidth + 1,
          main: main.scrollWidth > main.clientWidth + 1,
          box: el.getBoundingClientRect().right > main.getBoundingClientRect().right + 1,
          cut: text.scrollWidth > text.clientWidth + 1 || el.scrollWidth > el.clientWidth + 1,
        };
      });
      assert.deepEqual(wide, { page: false, main: false, box: false, cut: false });
    },
  },
];
