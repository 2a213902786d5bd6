// IP Tools page and the OUI registry refresh in headless chromium.
import assert from "node:assert/strict";
import { gzipSync } from "node:zlib";
import { calls, installFakeBridge } from "./harness.mjs";

const root = (url) => url.replace(/\/$/, "");

const DESKTOP = { is_npcap_available: true, list_interfaces: [] };

async function openTools(page, url) {
  await page.goto(`${root(url)}/#/tools`);
  const advanced = page.getByRole("button", { name: "Advanced" });
  if (await advanced.isVisible().catch(() => false)) await advanced.click();
  await page.getByRole("heading", { name: "IP Tools" }).waitFor();
}

export const toolsTests = [
  {
    name: "tools: the registry refresh downloads the gzip table from the (local) site and caches it",
    async run({ context, page, url }) {
      const table = { ABCDEF: "Example Vendor" };
      for (let i = 0; i < 150; i++) table[i.toString(16).padStart(6, "0").toUpperCase()] = `Vendor ${i}`;
      await context.addInitScript(
        (base) => {
          window.__VX_OUI_BASE__ = base;
        },
        `${root(url)}/oui-site/`,
      );
      await page.route(`${root(url)}/oui-site/manifest.json`, (r) =>
        r.fulfill({ contentType: "application/json", body: JSON.stringify({ updated: "u1", files: [{ name: "oui.json.gz" }] }) }),
      );
      await page.route(`${root(url)}/oui-site/oui.json.gz`, (r) =>
        r.fulfill({ contentType: "application/gzip", body: gzipSync(JSON.stringify(table)) }),
      );
      await openTools(page, url);
      await page.getByRole("tab", { name: "MAC / OUI" }).click();
      await page.getByText("151 IEEE OUI entries").waitFor();
      await page.getByLabel("MAC address or OUI").fill("ab-cd-ef-01-02-03");
      await page.getByTestId("mac-vendor").filter({ hasText: "Example Vendor" }).waitFor();
      assert.equal(await page.evaluate(() => localStorage.getItem("vextorin-oui-updated")), "u1");
      assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem("vextorin-oui-db"))).ABCDEF, "Example Vendor");
    },
  },
  {
    name: "tools: subnet, VLSM and encode tabs compute in the page; the QR code renders under the page policy",
    async run({ page, url }) {
      await openTools(page, url);
      await page.getByLabel("IP address or CIDR").fill("10.0.0.0/31");
      await page.getByText("/31 point-to-point").waitFor();
      await page.getByRole("tab", { name: "VLSM Planner" }).click();
      await page.getByText("45% of 256 addresses used").waitFor();
      await page.getByRole("tab", { name: "Encode / Hash" }).click();
      await page.getByLabel("Input", { exact: true }).fill("abc");
      await page.getByTestId("hash-SHA-1").filter({ hasText: "a9993e364706816aba3e25717850c26c9cd0d89d" }).waitFor();
      await page.getByRole("tab", { name: "QR Code" }).click();
      await page.getByLabel("Text", { exact: true }).fill("hello from the lab");
      await page.locator('img[alt="hello from the lab"]').waitFor();
    },
  },
  {
    name: "tools: desktop shell saves the QR through the save dialog and asks GeoIP for the inspected address",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        ...DESKTOP,
        "shell:dialog:save": "/tmp/vx-e2e-qr.png",
        geoip_lookup: { hasDatabase: true, city: "Leeds", country: "United Kingdom" },
      });
      await openTools(page, url);
      await page.getByRole("tab", { name: "IP Inspector" }).click();
      await page.getByLabel("IP address", { exact: true }).fill("192.0.2.44");
      await page.getByText("Leeds, United Kingdom").waitFor();
      await page.getByRole("tab", { name: "QR Code" }).click();
      await page.getByLabel("Text", { exact: true }).fill("vlan 20");
      await page.getByRole("button", { name: "Save PNG" }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "shell:fs:write_file"));
      const all = await calls(page);
      const geo = all.filter((c) => c.cmd === "geoip_lookup");
      assert.deepEqual(geo.at(-1).args, { ip: "192.0.2.44" });
      const save = all.find((c) => c.cmd === "shell:dialog:save");
      assert.equal(save.args.defaultPath, "qrcode.png");
      const write = all.find((c) => c.cmd === "shell:fs:write_file");
      assert.equal(write.args.path, "/tmp/vx-e2e-qr.png");
      assert.deepEqual(write.args.data.slice(0, 4), [0x89, 0x50, 0x4e, 0x47]);
    },
  },
  {
    name: "tools: at 980 x 640 no address breaks inside itself",
    async run({ page, url }) {
      await page.setViewportSize({ width: 980, height: 640 });
      await openTools(page, url);
      await page.getByLabel("IP address or CIDR").fill("255.255.255.255/23");
      await page.getByText("Addressing").waitFor();
      const broken = await page.evaluate(() =>
        [...document.querySelectorAll("[role=tabpanel] .font-mono")]
          .filter((e) => /^[0-9a-f.:/]+$/i.test(e.textContent.trim()))
          .filter((e) => e.getBoundingClientRect().height > 1.5 * parseFloat(getComputedStyle(e).lineHeight))
          .map((e) => e.textContent),
      );
      assert.deepEqual(broken, []);
    },
  },
];
