// Health page against a fake bridge. Reports are offline so the page never starts
// the speed test, which would call outside services.
import assert from "node:assert/strict";
import { calls, installFakeBridge } from "./harness.mjs";

const OFFLINE = {
  online: false,
  latencyMs: null,
  publicAnchor: null,
  publicAnchorFamily: null,
  dnsOk: false,
  dnsMs: null,
  interface: "eth0",
  localIp: "192.0.2.10",
  mac: "52:54:00:aa:bb:cc",
  gateway: "192.0.2.1",
  gatewayMac: "52:54:00:00:00:01",
  gatewayLatencyMs: 1.2,
  wifiSsid: null,
  wifiRssi: null,
  wifiNoise: null,
  wifiChannel: null,
  wifiPhy: null,
  wifiRate: null,
  wifiSignalPct: null,
  wifiRssiEstimated: false,
  linkSpeed: "1000baseT",
  linkDuplex: "full-duplex",
  linkStatus: "active",
  inputErrors: 0,
  outputErrors: 0,
  collisions: 0,
  pmtu: null,
  httpDnsMs: null,
  httpConnectMs: null,
  httpTlsMs: null,
  httpTtfbMs: null,
};

const DESKTOP = {
  is_npcap_available: true,
  list_interfaces: [],
  health_check: OFFLINE,
  apply_fix: { fixId: "renew-dhcp", success: false, exitCode: 1, stdout: "", stderr: "Not authorized" },
  copy_text: null,
};

export const healthTests = [
  {
    name: "health: an offline scan lists findings, a fix runs after confirming and its failure is shown",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await page.goto(url);
      await page.getByRole("button", { name: "Scan", exact: true }).click();
      await page.getByRole("heading", { name: "Found 2 issues to check" }).waitFor({ timeout: 10_000 });
      await page.getByRole("group", { name: "Connectivity" }).getByText("Offline").waitFor();
      assert.equal(await page.getByRole("group", { name: "Internet speed" }).count(), 0);

      await page.getByRole("button", { name: "Fix this" }).first().click();
      const dialog = page.getByRole("dialog", { name: "Apply a Fix" });
      const renew = dialog.locator('[data-fix="renew-dhcp"]');
      await renew.getByRole("button", { name: "Apply fix" }).click();
      await renew.getByText("Briefly drops your network connection.").waitFor();
      await renew.getByRole("button", { name: "Confirm" }).click();
      await renew.getByText("Failed", { exact: true }).waitFor();
      await renew.getByText("Not authorized").waitFor();
      const req = (await calls(page)).find((c) => c.cmd === "apply_fix");
      assert.deepEqual(req.args, { req: { fixId: "renew-dhcp", interface: "eth0", mtu: null, resolvers: null } });
      const log = JSON.parse(await page.evaluate(() => localStorage.getItem("vextorin_fix_history")));
      assert.equal(log.length, 1);
      assert.equal(log[0].success, false);
      await dialog.getByRole("button", { name: "Close" }).click();
      assert.equal(await dialog.count(), 0);
    },
  },
  {
    name: "health: the report is copied as Markdown and the guided tabs switch to Ping",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await page.goto(url);
      await page.getByRole("button", { name: "Scan", exact: true }).click();
      await page.getByRole("button", { name: "Copy report" }).click({ timeout: 10_000 });
      await page.getByRole("button", { name: "Copied" }).waitFor();
      const copy = (await calls(page)).find((c) => c.cmd === "copy_text");
      assert.match(copy.args.text, /^# Vextorin — Health Check\n/);
      assert.match(copy.args.text, /\| Connectivity \| Offline \|/);

      await page.getByRole("tab", { name: "Ping" }).click();
      await page.getByRole("tab", { name: "Ping", selected: true }).waitFor();
      assert.equal(await page.getByRole("button", { name: "Rescan" }).isVisible(), false);
    },
  },
  {
    name: "health: the printed report has its header and nothing else, dark on white from the dark theme",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await context.addInitScript(() => localStorage.setItem("vextorin-theme", "dark"));
      await page.goto(url);
      await page.getByRole("button", { name: "Scan", exact: true }).click();
      await page.getByRole("heading", { name: "Found 2 issues to check" }).waitFor({ timeout: 10_000 });
      assert.ok(await page.evaluate(() => document.documentElement.classList.contains("dark")));
      await page.emulateMedia({ media: "print" });
      const report = page.locator("[data-print-report]");
      const header = report.locator("header");
      await header.waitFor();
      assert.match(await header.innerText(), /Vextorin[\s\S]*Health Check Report/);
      assert.equal(await page.getByRole("heading", { name: "Found 2 issues to check" }).isVisible(), false);
      // Only the report prints: the page's visible text is the report's.
      const [bodyText, reportText] = await page.evaluate(() => [
        document.body.innerText.trim(),
        document.querySelector("[data-print-report]").innerText.trim(),
      ]);
      assert.equal(bodyText, reportText, bodyText.slice(0, bodyText.length - reportText.length));
      const colours = await page.evaluate(() => {
        const lum = (c) => {
          const [r, g, b] = c.match(/[\d.]+/g).map(Number);
          return 0.3 * r + 0.59 * g + 0.11 * b;
        };
        const texts = [...document.querySelectorAll("[data-print-report] td, [data-print-report] h1, [data-print-report] p")];
        return {
          page: getComputedStyle(document.body).backgroundColor,
          // theme colours resolve to the light ones on paper, whatever the screen shows
          foreground: getComputedStyle(document.documentElement).getPropertyValue("--foreground").trim(),
          brightestText: Math.max(...texts.map((e) => lum(getComputedStyle(e).color))),
          count: texts.length,
        };
      });
      assert.equal(colours.page, "rgb(255, 255, 255)");
      assert.equal(colours.foreground, "190 7% 11%");
      assert.ok(colours.count > 5 && colours.brightestText < 140, JSON.stringify(colours));
      await page.pdf({ format: "A4" });
    },
  },
];
