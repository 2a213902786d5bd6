// Remote checks end to end in the same-device relay mode: nothing leaves the page.
import assert from "node:assert/strict";
import { calls, emit, installFakeBridge } from "./harness.mjs";

const REPORT = { online: true, dnsOk: true, latencyMs: 14, gateway: "192.0.2.1", interface: "eth0" };
const DESKTOP = { is_npcap_available: true, list_interfaces: [], health_check: REPORT };

async function createLink(page, url, beforeRequest) {
  await page.goto(`${url}#/inbox`);
  await page.getByRole("heading", { name: "Remote checks", level: 1 }).waitFor();
  if (beforeRequest) await beforeRequest();
  await page.getByRole("button", { name: "Request a check" }).first().click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("checkbox", { name: /Speed test/ }).uncheck();
  await dialog.getByRole("button", { name: "Create check link" }).click();
  const link = await dialog.getByTestId("check-link").textContent();
  await dialog.getByRole("img", { name: "Scan to start the check" }).waitFor();
  await dialog.getByRole("button", { name: "Close" }).click();
  return link;
}

export const remoteCheckTests = [
  {
    name: "remote check: a request made here is run from the guided shell and its result lands in the inbox",
    // Four key derivations in a row.
    timeoutMs: 180_000,
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await page.addInitScript(() => localStorage.getItem("vextorin-mode") || localStorage.setItem("vextorin-mode", "pro"));
      const link = await createLink(page, url);
      assert.match(link, /^xuqa:\/\/check\?id=[0-9a-f]{32}&v=1#k=[A-Za-z0-9_-]{43}$/);
      await page.getByText("Waiting for worker…").waitFor();

      await page.evaluate(() => localStorage.setItem("vextorin-mode", "guided"));
      await page.goto(`${url}#/`);
      await page.reload();
      await page.getByRole("button", { name: "Run a check for IT" }).click();
      await page.getByRole("textbox", { name: "Check link or code" }).fill(link);
      await page.getByRole("button", { name: "Continue" }).click();
      // Opening and sealing each derive a key (slow on a busy machine): these waits end on the
      // screen they need, bounded by the test's own limit.
      await page.getByRole("heading", { name: "A network check was requested" }).waitFor({ timeout: 0 });
      await page.getByRole("textbox", { name: /Your name/ }).fill("Sam");
      await page.getByRole("button", { name: "Run check" }).click();
      await page.getByRole("heading", { name: "Sent to IT" }).waitFor({ timeout: 0 });
      assert.ok((await calls(page)).some((c) => c.cmd === "health_check"));
      await page.getByRole("button", { name: "Done" }).click();

      await page.evaluate(() => localStorage.setItem("vextorin-mode", "pro"));
      await page.goto(`${url}#/inbox`);
      await page.reload();
      // The inbox reads the result at its next poll, after a slow key derivation: wait for the
      // entry to leave "waiting" however long that takes, then say what it became.
      const entry = page.getByTestId("inbox-entry");
      await page.waitForFunction(
        () => {
          const status = document.querySelector('[data-testid="inbox-entry"]')?.getAttribute("data-status");
          return status != null && status !== "waiting";
        },
        null,
        { timeout: 0, polling: 100 },
      );
      assert.equal(await entry.getAttribute("data-status"), "received", await entry.textContent());
      await page.getByText("Results in").click();
      await page.getByText("Network looks healthy").waitFor();
      await page.getByText("Sam").waitFor();
      const relayBlobs = await page.evaluate(() =>
        Object.keys(localStorage)
          .filter((k) => k.startsWith("vextorin_remote_relay_"))
          .map((k) => localStorage.getItem(k)),
      );
      assert.equal(relayBlobs.length, 2);
      // Base64 of random bytes holds any short word now and then, so the check is on the form
      // and on the decoded bytes, where a quoted field could only appear in the clear.
      for (const blob of relayBlobs) {
        assert.match(blob, /^[A-Za-z0-9+/]+=*$/, "relay blobs are sealed");
        const bytes = Buffer.from(blob, "base64").toString("latin1");
        assert.ok(!bytes.includes('"Sam"') && !bytes.includes('"health'), "relay blobs are sealed");
      }
    },
  },
  {
    name: "remote check: a check link opened by the system opens the worker panel in the advanced shell",
    async run({ context, page, url }) {
      await installFakeBridge(context, DESKTOP);
      await page.addInitScript(() => localStorage.setItem("vextorin-mode", "pro"));
      const link = await createLink(page, url);
      await emit(page, "deep-link://new-url", ["https://example.invalid/", link]);
      await page.getByRole("heading", { name: "A network check was requested" }).waitFor();
      await page.getByRole("button", { name: "Close" }).click();
      await page.getByRole("heading", { name: "A network check was requested" }).waitFor({ state: "detached" });
    },
  },
  {
    name: "overlays: the update prompt stays above the worker panel, and its button takes the click",
    async run({ context, page, url }) {
      await installFakeBridge(context, { ...DESKTOP, "shell:updater:check": { version: "99.0.0", body: "Fixes" } });
      await page.addInitScript(() => localStorage.setItem("vextorin-mode", "pro"));
      const later = () => page.getByRole("button", { name: "Later" }).click();
      const link = await createLink(page, url, later);
      // A fresh start: the prompt opens, then a check link opens the worker panel as well.
      await page.reload();
      const update = page.getByRole("button", { name: "Update & Relaunch" });
      await update.waitFor();
      await emit(page, "deep-link://new-url", [link]);
      await page.getByRole("heading", { name: "A network check was requested" }).waitFor();
      const onTop = await update.evaluate((button) => {
        const r = button.getBoundingClientRect();
        return button.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
      });
      assert.ok(onTop, "the update button is the topmost element at its centre");
      await update.click({ timeout: 5_000 });
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "shell:updater:download_and_install"));
    },
  },
];
