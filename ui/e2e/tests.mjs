import assert from "node:assert/strict";
import { calls, emit, installFakeBridge } from "./harness.mjs";

const IFACES = [
  { name: "lo", description: null, ipv4: ["127.0.0.1"], ipv6: ["::1"], mac: "00:00:00:00:00:00", is_up: true, is_loopback: true },
  { name: "eth0", description: null, ipv4: ["192.0.2.10"], ipv6: [], mac: "52:54:00:aa:bb:cc", is_up: true, is_loopback: false },
  { name: "eth1", description: null, ipv4: [], ipv6: [], mac: null, is_up: false, is_loopback: false },
];

const DESKTOP = { is_npcap_available: true, list_interfaces: IFACES };

/** Seeds local storage once per test (init scripts run again on every load). */
async function seedStorage(context, entries) {
  await context.addInitScript((e) => {
    if (sessionStorage.getItem("vx-seeded")) return;
    sessionStorage.setItem("vx-seeded", "1");
    for (const [k, v] of Object.entries(e)) localStorage.setItem(k, v);
  }, entries);
}

const PAGES = [
  ["Path Analysis", "/path", "MtrPage"],
  ["Speed Test", "/speed", null],
  ["Video Check", "/video", null],
  ["Switch Discovery", "/discovery", "DiscoveryPage"],
  ["Diagnostics", "/diagnostics", "DiagnosticsPage"],
  ["LAN Scan", "/scan", "LanScanPage"],
  ["Devices", "/devices", "DevicesPage"],
  ["Topology", "/topology", "TopologyPage"],
  ["IP Tools", "/tools", "ToolsPage"],
  ["Terminal", "/terminal", "TerminalPage"],
  ["Remote checks", "/inbox", "InboxPage"],
  ["Settings", "/settings", "SettingsPage"],
  ["Health Check", "/", null],
];

export const fakeBridgeTests = [
  {
    name: "first start: guided shell in English, nothing stored; German is applied at once and kept",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await page.goto(url);
      await page.getByRole("button", { name: "Advanced" }).waitFor();
      await page.getByRole("heading", { name: "Health Check" }).waitFor();
      const picker = page.getByRole("combobox", { name: "Select language" });
      assert.equal(await picker.inputValue(), "en");
      assert.deepEqual(await picker.locator("option").allTextContents(), [
        "English",
        "Français",
        "Deutsch",
        "Italiano",
        "Español",
        "हिन्दी",
        "中文",
      ]);
      assert.equal(await page.evaluate(() => localStorage.length), 0);

      await picker.selectOption("de");
      await page.getByRole("button", { name: "Erweitert" }).waitFor();
      assert.equal(await page.evaluate(() => localStorage.getItem("vextorin-locale")), "de");
      await page.reload();
      await page.getByRole("button", { name: "Erweitert" }).waitFor();
      assert.equal(await page.getByRole("combobox", { name: "Sprache auswählen" }).inputValue(), "de");
    },
  },
  {
    name: "an unknown stored language shows English; picking French stores fr",
    async run({ context, page, url }) {
      await seedStorage(context, { "vextorin-locale": "pt" });
      await page.goto(url);
      const picker = page.getByRole("combobox", { name: "Select language" });
      await picker.waitFor();
      assert.equal(await picker.inputValue(), "en");
      await picker.selectOption("fr");
      await page.getByRole("button", { name: "Avancé" }).waitFor();
      assert.equal(await page.evaluate(() => localStorage.getItem("vextorin-locale")), "fr");
    },
  },
  {
    name: "a stored dark theme is on the root element before the body is parsed",
    async run({ context, page, url }) {
      await seedStorage(context, { "vextorin-theme": "dark" });
      await context.addInitScript(() => {
        new MutationObserver((_, obs) => {
          if (document.body) {
            window.__classAtBody = document.documentElement.className;
            obs.disconnect();
          }
        }).observe(document, { childList: true, subtree: true });
      });
      await page.goto(url);
      await page.getByRole("heading", { name: "Health Check" }).waitFor();
      assert.equal(await page.evaluate(() => window.__classAtBody), "dark");
      await page.getByRole("button", { name: "Toggle theme" }).click();
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), false);
      assert.equal(await page.evaluate(() => localStorage.getItem("vextorin-theme")), "light");
    },
  },
  {
    name: "advanced shell: every page loads its own chunk once and shows its header",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await seedStorage(context, { "vextorin-mode": "pro" });
      const scripts = [];
      page.on("request", (r) => {
        if (r.resourceType() === "script") scripts.push(new URL(r.url()).pathname);
      });
      await page.goto(url);
      await page.getByRole("heading", { name: "Health Check", level: 1 }).waitFor();
      const initial = scripts.length;
      const nav = page.getByRole("navigation");
      for (const [label, path, chunk] of PAGES) {
        const link =
          label === "Settings" ? page.getByRole("link", { name: "Settings" }) : nav.getByRole("link", { name: label, exact: true });
        await link.click();
        await page.getByRole("heading", { name: label, level: 1 }).waitFor();
        assert.equal(new URL(page.url()).hash, `#${path}`);
        assert.equal(await page.getByTestId("topbar-title").textContent(), label);
        if (chunk)
          assert.ok(
            scripts.some((s) => s.startsWith(`/assets/${chunk}-`)),
            `${chunk} chunk fetched`,
          );
      }
      const pageChunks = scripts.slice(initial);
      assert.equal(new Set(pageChunks).size, pageChunks.length, "no chunk fetched twice");
      assert.ok(!scripts.slice(0, initial).some((s) => /Page-/.test(s)), "no page chunk at start");
    },
  },
  {
    name: "an unknown fragment redirects to the health page without a history entry",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await seedStorage(context, { "vextorin-mode": "pro" });
      await page.goto(`${url}#/path`);
      await page.getByRole("heading", { name: "Path Analysis", level: 1 }).waitFor();
      await page.evaluate(() => (location.hash = "#/no-such-page"));
      await page.waitForFunction(() => location.hash === "#/");
      await page.getByRole("heading", { name: "Health Check", level: 1 }).waitFor();
      await page.goBack();
      await page.waitForFunction(() => location.hash === "#/path");
      await page.getByRole("heading", { name: "Path Analysis", level: 1 }).waitFor();
    },
  },
  {
    name: "interface selector offers the filtered list and keeps the choice",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await seedStorage(context, { "vextorin-mode": "pro" });
      await page.goto(url);
      const select = page.getByRole("combobox", { name: "Active network interface" });
      await page.waitForFunction(() => document.querySelectorAll('select[aria-label="Active network interface"] option').length === 2);
      assert.deepEqual(await select.locator("option").allTextContents(), ["Auto-detect interface", "eth0 · 192.0.2.10"]);
      await select.selectOption("eth0");
      assert.equal(await select.inputValue(), "eth0");
      await page.getByRole("button", { name: "Simple" }).click();
      await page.getByRole("button", { name: "Advanced" }).click();
      assert.equal(await page.getByRole("combobox", { name: "Active network interface" }).inputValue(), "eth0");
      const names = (await calls(page)).map((c) => c.cmd);
      assert.equal(names.filter((n) => n === "list_interfaces").length, 2, "refreshed on each mount");
    },
  },
  {
    name: "ping panel with a fake back end: start, stream, stop, and a refused start",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await seedStorage(context, { "vextorin-mode": "pro" });
      await page.goto(`${url}#/diagnostics`);
      await page.getByRole("tab", { name: "Ping" }).click();
      const host = page.getByLabel("Target Host or IP");
      await host.fill("  127.0.0.1 ");
      await page.getByLabel("Count").fill("");
      await page.getByRole("button", { name: "Start Ping" }).click();
      await page.getByText("Initializing ping...").waitFor();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "start_ping"));
      const start = (await calls(page)).find((c) => c.cmd === "start_ping");
      assert.deepEqual(start.args, { options: { host: "127.0.0.1", count: null, packetSize: 56 } });
      assert.equal(await host.isDisabled(), true);
      await emit(page, "ping://data", "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.040 ms");
      await page.getByText("icmp_seq=1").waitFor();
      await page.getByRole("button", { name: "Stop Ping" }).click();
      // The run ends when the back end says so: ping sums up first.
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "stop_ping"));
      await emit(page, "ping://data", "1 packets transmitted, 1 received, 0% packet loss, time 0ms");
      await emit(page, "ping://stopped", null);
      await page.getByRole("button", { name: "Start Ping" }).waitFor();
      await page.getByText("icmp_seq=1").waitFor();
      await page.getByText("1 packets transmitted").waitFor();

      await page.evaluate(() => {
        const real = window.__VEXTORIN__.invoke;
        window.__VEXTORIN__.invoke = (cmd, args) => (cmd === "start_ping" ? Promise.reject("Host is required") : real(cmd, args));
      });
      await host.fill(" ");
      await page.getByRole("button", { name: "Start Ping" }).click();
      await page.getByRole("alert").filter({ hasText: "Host is required" }).waitFor();
    },
  },
  {
    name: "print layout hides the frame and controls and keeps the page content",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await seedStorage(context, { "vextorin-mode": "pro", "vextorin-theme": "dark" });
      await page.goto(`${url}#/diagnostics`);
      await page.getByRole("tab", { name: "Ping" }).click();
      await page.getByRole("button", { name: "Start Ping" }).click();
      await emit(page, "ping://data", "64 bytes from 127.0.0.1: icmp_seq=1");
      await page.getByText("icmp_seq=1").waitFor();
      await page.emulateMedia({ media: "print" });
      assert.equal(await page.locator("aside").isVisible(), false, "sidebar hidden");
      assert.equal(await page.getByRole("button", { name: "Stop Ping" }).isVisible(), false, "buttons hidden");
      assert.equal(await page.getByText("icmp_seq=1").isVisible(), true, "output printed");
      const look = await page.evaluate(() => ({
        body: getComputedStyle(document.body).backgroundColor,
        heading: getComputedStyle(document.querySelector("h1")).color,
      }));
      assert.deepEqual(look, { body: "rgb(255, 255, 255)", heading: "rgb(116, 88, 253)" });
    },
  },
];

export const browserPreviewTests = [
  {
    name: "plain browser: tools show the desktop-only card and nothing calls a bridge",
    async run({ context, page, url }) {
      await seedStorage(context, { "vextorin-mode": "pro" });
      await page.goto(`${url}#/diagnostics`);
      await page.getByText("Available in the desktop app").waitFor();
      assert.equal(await page.getByRole("button", { name: "Start Ping" }).count(), 0);
      assert.deepEqual(await page.getByRole("combobox", { name: "Active network interface" }).locator("option").allTextContents(), [
        "Auto-detect interface",
      ]);
    },
  },
];
