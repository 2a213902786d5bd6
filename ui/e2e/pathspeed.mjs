// Path Analysis, Speed Test and Video Check pages against a fake bridge.
import assert from "node:assert/strict";
import { calls, emit, installFakeBridge } from "./harness.mjs";

async function advancedMode(context) {
  await context.addInitScript(() => {
    if (sessionStorage.getItem("vx-seeded")) return;
    sessionStorage.setItem("vx-seeded", "1");
    localStorage.setItem("vextorin-mode", "pro");
  });
}

const hop = (ttl, host, recv) => ({
  ttl,
  hosts: host ? [host] : [],
  sent: 3,
  recv,
  lossPct: ((3 - recv) / 3) * 100,
  lastMs: recv ? 4.2 * ttl : null,
  avgMs: recv ? 4 * ttl : null,
  bestMs: recv ? 3 : null,
  worstMs: recv ? 9 : null,
  stddevMs: recv ? 1 : null,
  jitterMs: recv ? 0.5 : null,
  spark: [],
});

export const pathSpeedTests = [
  {
    name: "path analysis: a trace streams hops into the chart and table, is saved, and survives a reload in history",
    async run({ context, page, url }) {
      await installFakeBridge(context, { start_mtr: "192.0.2.1", is_npcap_available: true, list_interfaces: [] });
      await advancedMode(context);
      await page.goto(`${url}#/path`);
      await page.getByLabel("Target host or IP").fill("router.test");
      await page.getByRole("combobox", { name: "Protocol" }).selectOption("udp");
      await page.getByRole("button", { name: "Start", exact: true }).click();
      await page.getByText("Tracing").waitFor();
      const start = (await calls(page)).find((c) => c.cmd === "start_mtr");
      assert.deepEqual(start.args, { target: "router.test", options: { protocol: "udp", maxTtl: 30, unprivileged: false } });

      for (const round of [1, 2]) {
        await emit(page, "mtr://update", {
          target: "router.test",
          targetIp: "192.0.2.1",
          round,
          hops: [hop(1, "198.51.100.1", 3), hop(2, null, 0), hop(3, "192.0.2.1", round === 1 ? 3 : 2)],
        });
      }
      await page.getByText("Round 2").waitFor();
      const text = await page.getByTestId("hop-output").textContent();
      assert.match(text, /1\. 198\.51\.100\.1/);
      assert.match(text, /3\. 192\.0\.2\.1 +33\.3%/);
      assert.match(text, / 2\. \?\?\? +100\.0%/);
      // the destination did not answer more in round 2: one loss bar
      assert.equal(await page.getByTestId("loss-bar").count(), 1);
      await page.getByText("last 2 rounds").waitFor();

      await page.getByRole("button", { name: "Stop" }).click();
      assert.equal((await calls(page)).at(-1).cmd, "stop_mtr");
      await page.getByRole("button", { name: "Save Trace" }).click();
      await page.getByPlaceholder("Trace name...").fill("uplink");
      await page.getByRole("button", { name: "Save", exact: true }).click();
      await page.reload();
      await page.getByRole("button", { name: "History" }).click();
      await page.getByText("uplink").click();
      await page.getByText("Viewing Historical Trace: router.test (Logged round 2)").waitFor();
      const saved = JSON.parse(await page.evaluate(() => localStorage.getItem("vextorin_mtr_history")));
      assert.equal(saved.length, 1);
      assert.equal(saved[0].hops.length, 3);
    },
  },
  {
    name: "path analysis: an unreachable target shows its silent hops and loses every round; sub-millisecond axes stay readable",
    async run({ context, page, url }) {
      await installFakeBridge(context, { start_mtr: "192.0.2.9", is_npcap_available: true, list_interfaces: [] });
      await advancedMode(context);
      await page.goto(`${url}#/path`);
      await page.getByLabel("Target host or IP").fill("gone.test");
      await page.getByRole("button", { name: "Start", exact: true }).click();
      await page.getByText("Tracing").waitFor();
      for (const round of [1, 2, 3]) {
        await emit(page, "mtr://update", {
          target: "gone.test",
          targetIp: "192.0.2.9",
          round,
          hops: [hop(1, "198.51.100.1", round), { ...hop(2, null, 0), sent: round }, { ...hop(3, null, 0), sent: round }],
        });
      }
      await page.getByText("Round 3").waitFor();
      await page.locator("[data-hop-row]").nth(2).waitFor();
      const lines = await page.locator("[data-hop-row]").allTextContents();
      assert.equal(lines.length, 3);
      assert.match(lines[1], /^ 2\. \?\?\? +100\.0% +3\/0/);
      assert.match(lines[2], /^ 3\. \?\?\? +100\.0% +3\/0/);
      await page.getByTestId("loss-bar").nth(2).waitFor();
      assert.equal(await page.getByTestId("loss-bar").count(), 3);
      await page.getByRole("button", { name: "Stop" }).click();

      // A path of a few tenths of a millisecond labels its axis with decimals.
      await page.getByRole("button", { name: "Start", exact: true }).click();
      await page.getByText("Tracing").waitFor();
      for (const round of [1, 2]) {
        const dest = { ...hop(1, "127.0.0.1", round), lastMs: 0.12 * round };
        await emit(page, "mtr://update", { target: "gone.test", targetIp: "127.0.0.1", round, hops: [dest] });
      }
      await page.getByText("Round 2").waitFor();
      await page.getByText("last 2 rounds").waitFor();
      const labels = await page.locator('svg[aria-label="Destination latency chart"] text').allTextContents();
      assert.deepEqual(
        labels.filter((l) => l !== "ms"),
        ["0.00", "0.05", "0.10", "0.15", "0.20", "0.25"],
      );
    },
  },
  {
    name: "speed test and video check: start views in a browser preview, nothing leaves the machine",
    async run({ context, page, url }) {
      await advancedMode(context);
      await page.goto(`${url}#/speed`);
      await page.getByRole("heading", { name: "Speed Test", level: 1 }).waitFor();
      await page.getByRole("button", { name: "Start speed test" }).waitFor();
      await page.getByText(/Runs on Measurement Lab/).waitFor();
      await page.goto(`${url}#/video`);
      await page.getByRole("heading", { name: "Video Call Readiness" }).waitFor();
      await page.getByRole("button", { name: "Run Video Check" }).waitFor();
    },
  },
];
