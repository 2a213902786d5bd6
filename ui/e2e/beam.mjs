// Beam dialog in chromium with a fake back end; payloads are sealed and opened here with
// node's own crypto, so the browser's sealing is checked from outside.
import assert from "node:assert/strict";
import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from "node:crypto";
import { calls, emit, installFakeBridge } from "./harness.mjs";

const PASS = "laser-vlan-nexus-orbit";

function seal(text, pass) {
  const salt = randomBytes(16);
  const iv = randomBytes(12);
  const key = pbkdf2Sync(Buffer.from(pass, "utf8"), salt, 600_000, 32, "sha256");
  const c = createCipheriv("aes-256-gcm", key, iv);
  const body = Buffer.concat([c.update(text, "utf8"), c.final()]);
  return Buffer.concat([salt, iv, body, c.getAuthTag()]).toString("base64");
}

function open(sealed, pass) {
  const b = Buffer.from(sealed, "base64");
  const key = pbkdf2Sync(Buffer.from(pass, "utf8"), b.subarray(0, 16), 600_000, 32, "sha256");
  const d = createDecipheriv("aes-256-gcm", key, b.subarray(16, 28));
  d.setAuthTag(b.subarray(b.length - 16));
  return Buffer.concat([d.update(b.subarray(28, b.length - 16)), d.final()]).toString("utf8");
}

const BASE = { is_npcap_available: true, list_interfaces: [] };

/** Opens the dialog from the Health page's receive button, on its receive tab; null where that page has no such button. */
async function openFromHealth(page, url) {
  await page.goto(url);
  await page.getByRole("heading", { name: "Health Check" }).first().waitFor();
  const button = page.getByRole("button", { name: "Receive Beamed Results" });
  if ((await button.count()) === 0) return null;
  await button.click();
  const dialog = page.getByRole("dialog", { name: "Vextorin Beam" });
  await dialog.waitFor();
  assert.equal(await dialog.getByRole("tab", { selected: true }).textContent(), "Receive Payload");
  return dialog;
}

export const beamTests = [
  {
    name: "beam: a nearby share carries a payload that an outside reader opens with the shown passcode",
    async run({ context, page, url }) {
      await installFakeBridge(context, { ...BASE, beam_start_share: 40123 });
      const dialog = await openFromHealth(page, url);
      if (!dialog) return "skip";
      await dialog.getByRole("tab", { name: "Share Payload" }).click();
      await dialog.getByRole("button", { name: "Start Local Broadcast" }).click();
      await dialog.getByText("TCP Port: 40123").waitFor();
      const passcode = (await dialog.getByTestId("beam-passcode").textContent()).trim();
      const share = (await calls(page)).find((c) => c.cmd === "beam_start_share");
      assert.equal(share.args.name, "Engineers-Subnet-Node");
      assert.equal(JSON.parse(open(share.args.payload, passcode)).type, "diagnostics");
      await dialog.getByRole("button", { name: "Stop Sharing" }).click();
      await dialog.getByRole("button", { name: "Start Local Broadcast" }).waitFor();
      assert.equal((await calls(page)).at(-1).cmd, "beam_stop_share");
    },
  },
  {
    name: "beam: nearby receive lists a share once, refuses a wrong passcode, imports, and stops on close",
    async run({ context, page, url }) {
      const sealed = seal(JSON.stringify({ type: "diagnostics", data: { report: null } }), PASS);
      await installFakeBridge(context, { ...BASE, beam_pull_payload: sealed });
      const dialog = await openFromHealth(page, url);
      if (!dialog) return "skip";
      await dialog.getByRole("button", { name: "Scan for Nearby Beams" }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "beam_listen_nearby"));
      const heard = { ip: "127.0.0.1", name: "Engineers-Subnet-Node", port: 40123 };
      await emit(page, "beam://discovered", heard);
      await emit(page, "beam://discovered", heard);
      const pulls = dialog.getByRole("button", { name: "Pull Payload" });
      await pulls.first().waitFor();
      assert.equal(await pulls.count(), 1);
      await pulls.click();

      const field = dialog.getByRole("textbox", { name: "AES-GCM PASSCODE" });
      await field.fill("cosmic-router-secure-packet");
      await field.press("Enter");
      await dialog.getByRole("alert").getByText("Decryption failed. Check the passcode and try again.").waitFor();

      await field.fill(` ${PASS} `);
      await field.press("Enter");
      // The Health page closes the dialog once it has imported.
      await page.getByRole("dialog").waitFor({ state: "detached" });
      const made = await calls(page);
      assert.deepEqual(made.find((c) => c.cmd === "beam_pull_payload").args, { ip: "127.0.0.1", port: 40123 });
      const afterPull = made.slice(made.findLastIndex((c) => c.cmd === "beam_pull_payload")).map((c) => c.cmd);
      assert.ok(afterPull.includes("beam_stop_share") && afterPull.includes("beam_stop_listening"), afterPull.join());
    },
  },
];
