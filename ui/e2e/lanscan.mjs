import assert from "node:assert/strict";
import { calls, installFakeBridge } from "./harness.mjs";

const IFACES = [
  { name: "lo", description: null, ipv4: ["127.0.0.1"], ipv6: ["::1"], mac: null, is_up: true, is_loopback: true },
  { name: "eth0", description: null, ipv4: ["192.0.2.10"], ipv6: [], mac: "52:54:00:aa:bb:cc", is_up: true, is_loopback: false },
];

const WIFI = [
  { ssid: "Lab", bssid: "00:00:0c:01:02:03", channel: "6", signal: -62, security: "WPA2 Personal", band: "2.4 GHz" },
  { ssid: "Guest", bssid: null, channel: "36 (5GHz, 80MHz)", signal: -48, security: "Open", band: "5 GHz" },
];

async function openScan(context, page, url, fixtures) {
  await installFakeBridge(context, { is_npcap_available: true, list_interfaces: IFACES, ...fixtures });
  await context.addInitScript(() => localStorage.setItem("vextorin-mode", "pro"));
  await page.goto(`${url}#/scan`);
  await page.getByRole("heading", { name: "LAN Scan", level: 1 }).waitFor();
}

export const lanScanTests = [
  {
    name: "LAN scan: sweep defaults to the interface's /24 and lists hosts with vendors",
    async run({ context, page, url }) {
      await openScan(context, page, url, {
        subnet_sweep: [{ ip: "192.0.2.1", hostname: "gw.test", mac: "00:00:0c:12:34:56", openPorts: [22, 443] }],
      });
      const cidr = page.getByLabel("Subnet (CIDR)");
      await page.waitForFunction(() => document.querySelector('input[placeholder="192.168.1.0/24"]')?.value === "192.0.2.0/24");
      await page.getByLabel("Probe ports (optional)").fill("22, 443");
      await cidr.press("Enter");
      await page.getByText("1 host", { exact: true }).waitFor();
      await page.getByRole("cell", { name: "Cisco Systems" }).waitFor();
      const sweep = (await calls(page)).find((c) => c.cmd === "subnet_sweep");
      assert.deepEqual(sweep.args, { cidr: "192.0.2.0/24", ports: [22, 443] });
    },
  },
  {
    name: "LAN scan: Wi-Fi asks for location first, then scans on the second press",
    async run({ context, page, url }) {
      await openScan(context, page, url, { request_permission: "notDetermined", wifi_scan: WIFI });
      await page.evaluate(() => {
        const real = window.__VEXTORIN__.invoke;
        let asked = false;
        window.__VEXTORIN__.invoke = (cmd, args) => {
          if (cmd !== "check_permission") return real(cmd, args);
          window.__vxCalls.push({ cmd, args });
          const answer = asked ? "granted" : "notDetermined";
          asked = true;
          return Promise.resolve(answer);
        };
      });
      await page.getByRole("tab", { name: "WiFi" }).click();
      const scan = page.getByRole("button", { name: "Scan", exact: true });
      await scan.click();
      await page.getByText("Allow the location access request that just appeared, then click Scan again.").waitFor();
      assert.ok(!(await calls(page)).some((c) => c.cmd === "wifi_scan"), "no scan before the answer");
      await scan.click();
      await page.getByText("2 APs").waitFor();
      assert.equal(await page.getByTestId("location-permission").count(), 0);
      const ssids = await page.locator("tbody tr td:first-child").allTextContents();
      assert.deepEqual(ssids, ["Guest", "Lab"]);
    },
  },
  {
    name: "LAN scan: channel planner draws a graph per band",
    async run({ context, page, url }) {
      await openScan(context, page, url, { check_permission: "notRequired", wifi_scan: WIFI });
      await page.getByRole("tab", { name: "Channel Planner" }).click();
      await page.getByRole("button", { name: "Analyse" }).click();
      await page.getByText("2 APs scanned").waitFor();
      await page.getByText("2 bands detected").waitFor();
      await page.getByRole("img", { name: "2.4 GHz channel utilisation" }).waitFor();
      await page.getByRole("tab", { name: /^5 GHz/ }).click();
      await page.getByRole("img", { name: "5 GHz channel utilisation" }).waitFor();
      const fill = await page
        .locator('svg[aria-label="5 GHz channel utilisation"] g[data-channel="36"] rect')
        .first()
        .evaluate((el) => getComputedStyle(el).fill);
      assert.notEqual(fill, "rgb(0, 0, 0)", "bar takes a theme colour");
    },
  },
];
