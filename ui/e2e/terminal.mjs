import assert from "node:assert/strict";
import { CONN, calls, emit, installFakeBridge } from "./harness.mjs";

async function proMode(context) {
  await context.addInitScript(() => {
    if (!sessionStorage.getItem("vx-seeded")) {
      sessionStorage.setItem("vx-seeded", "1");
      localStorage.setItem("vextorin-mode", "pro");
    }
  });
}

// Escape reaches the open dialog only while the focus is inside it.
async function closesOnEscape(page, name) {
  const dialog = page.getByRole("dialog", { name });
  await dialog.waitFor();
  assert.ok(
    await dialog.evaluate((d) => d.contains(document.activeElement)),
    `${name}: the focus is on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 80))}`,
  );
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
}

export const terminalTests = [
  {
    name: "terminal: keys after a page return and a layout change reach the highlighted pane only",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: "c1", alive: true, buffer: "", end: 0, ended: null },
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: "Split columns viewport" }).click();
      for (const pane of ["PANE-0", "PANE-1"]) {
        const frame = page.getByRole("region", { name: pane });
        await frame.getByLabel("Choose connection...").selectOption("c1");
        await frame.getByRole("button", { name: "Connect" }).click();
        await frame.locator(".xterm-rows").waitFor();
      }
      for (const paneId of ["pane-0", "pane-1"]) await emit(page, "terminal://connected", { paneId });
      // The first pane is highlighted by a click on its header.
      await page.getByRole("region", { name: "PANE-0" }).locator("header").click();
      const typedTo = () =>
        page.evaluate(() =>
          window.__vxCalls
            .filter((c) => c.cmd === "terminal_write")
            .map((c) => `${c.args.paneId}:${c.args.data}`)
            .join(","),
        );
      await page.evaluate(() => (location.hash = "#/settings"));
      await page.getByRole("heading", { name: "Appearance" }).waitFor();
      await page.evaluate(() => (location.hash = "#/terminal"));
      await page.getByRole("region", { name: "PANE-1" }).locator(".xterm-rows").waitFor();
      await page.keyboard.type("a");
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_write"));
      await page.getByRole("button", { name: "Quad grid viewport" }).click();
      await page.getByRole("region", { name: "PANE-3" }).waitFor();
      await page.getByRole("button", { name: "Split columns viewport" }).click();
      await page.getByRole("region", { name: "PANE-3" }).waitFor({ state: "detached" });
      await page.keyboard.type("b");
      await page.waitForFunction(() => window.__vxCalls.filter((c) => c.cmd === "terminal_write").length >= 2);
      assert.equal(await typedTo(), "pane-0:a,pane-0:b");
    },
  },
  {
    name: "terminal: a session the device closed stays ended with its output across page returns",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: {
          connectionId: "c1",
          alive: false,
          buffer: Buffer.from("last words$ ").toString("base64"),
          end: 12,
          ended: "device",
        },
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: /core-sw/ }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_connect"));
      await emit(page, "terminal://connected", { paneId: "pane-0" });
      await emit(page, "terminal://data", { paneId: "pane-0", data: Buffer.from("last words$ ").toString("base64"), offset: 0 });
      await emit(page, "terminal://closed", { paneId: "pane-0", reason: "device" });
      const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
      const note = page.getByRole("region", { name: "PANE-0" }).getByRole("status");
      await note.filter({ hasText: "closed by the device" }).waitFor();
      for (let i = 0; i < 2; i++) {
        await page.evaluate(() => (location.hash = "#/settings"));
        await page.getByRole("heading", { name: "Appearance" }).waitFor();
        await page.evaluate(() => (location.hash = "#/terminal"));
        await rows.filter({ hasText: "last words$" }).waitFor();
        await note.filter({ hasText: "closed by the device" }).waitFor();
      }
      // The ended session's status line is the page's, not characters in the terminal.
      assert.ok(!(await rows.textContent()).includes("closed"));
      assert.equal((await calls(page)).filter((c) => c.cmd === "terminal_connect").length, 1);
    },
  },
  {
    name: "terminal: the quad layout at 1024x600 keeps each pane's choice and Connect button whole",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: null, alive: false, buffer: "" },
      });
      await proMode(context);
      await page.setViewportSize({ width: 1024, height: 600 });
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: "Quad grid viewport" }).click();
      for (const pane of ["PANE-0", "PANE-3"]) {
        const frame = page.getByRole("region", { name: pane });
        const box = await frame.boundingBox();
        for (const part of [frame.getByLabel("Choose connection..."), frame.getByRole("button", { name: "Connect" })]) {
          const b = await part.boundingBox();
          assert.ok(b && b.width > 40, `${pane}: ${JSON.stringify(b)}`);
          assert.ok(b.x >= box.x && b.x + b.width <= box.x + box.width + 0.5, `${pane}: ${JSON.stringify(b)} in ${JSON.stringify(box)}`);
          assert.equal(await part.evaluate((el) => el.scrollWidth <= el.clientWidth + 1), true, `${pane}: text cut`);
        }
      }
    },
  },
  {
    name: "terminal: the serial and key generator dialogs keep the focus, so Escape closes them",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: null, alive: false, buffer: "" },
        list_serial_ports: { delayMs: 300, value: [{ path: "/dev/ttyUSB0", label: "USB serial" }] },
        generate_ssh_key: {
          delayMs: 300,
          value: { privateKey: "-----BEGIN OPENSSH PRIVATE KEY-----", publicKey: "ssh-ed25519 AAAA" },
        },
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("region", { name: "PANE-0" }).getByRole("button", { name: "Open serial console" }).click();
      await closesOnEscape(page, "Open serial console");

      await page.getByRole("button", { name: "Keygen" }).click();
      await page.getByRole("dialog", { name: "Local SSH Keypair Generator" }).getByRole("button", { name: "Generate Keypair" }).click();
      await page.getByText("Public Key (OpenSSH Format)").waitFor();
      await closesOnEscape(page, "Local SSH Keypair Generator");
    },
  },
  {
    name: "terminal: a saved connection opens a pane, streams output and types back",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: "c1", alive: true, buffer: Buffer.from("restored$ ").toString("base64") },
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("heading", { name: "Connections" }).waitFor();
      await page.getByRole("button", { name: /core-sw/ }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_connect"));
      const connect = (await calls(page)).find((c) => c.cmd === "terminal_connect");
      assert.deepEqual(connect.args, { paneId: "pane-0", connectionId: "c1" });
      // The fitted size is sent again once the session is up: what was sent while it connected may be lost.
      const resizes = () => page.evaluate(() => window.__vxCalls.filter((c) => c.cmd === "terminal_resize").map((c) => c.args));
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_resize"));
      const before = await resizes();
      await emit(page, "terminal://connected", { paneId: "pane-0" });
      await page.waitForFunction((n) => window.__vxCalls.filter((c) => c.cmd === "terminal_resize").length > n, before.length);
      assert.deepEqual((await resizes()).at(-1), before.at(-1));
      await emit(page, "terminal://data", { paneId: "pane-0", data: Buffer.from("sw1# ").toString("base64") });
      await emit(page, "terminal://data", { paneId: "pane-1", data: Buffer.from("other").toString("base64") });
      const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
      await rows.filter({ hasText: "sw1#" }).waitFor();
      assert.ok(!(await rows.textContent()).includes("other"));
      await page.getByRole("button", { name: "Save log" }).waitFor();
      await page.locator('[data-testid="terminal-pane-0"] .xterm-helper-textarea').focus();
      await page.keyboard.type("show ver");
      await page.waitForFunction(
        () =>
          window.__vxCalls
            .filter((c) => c.cmd === "terminal_write")
            .map((c) => c.args.data)
            .join("") === "show ver",
      );
      // Leaving and coming back re-attaches the running session instead of opening a second one.
      await page.evaluate(() => (location.hash = "#/settings"));
      await page.getByRole("heading", { name: "Appearance" }).waitFor();
      await page.evaluate(() => (location.hash = "#/terminal"));
      await rows.filter({ hasText: "restored$" }).waitFor();
      const all = await calls(page);
      assert.equal(all.filter((c) => c.cmd === "terminal_connect").length, 1);
      assert.ok(all.some((c) => c.cmd === "terminal_status"));
    },
  },
  {
    name: "terminal: locked vault shows the unlock form; settings export reports done",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: false },
        vault_unlock: { err: "Wrong master password" },
        vault_export_dialog: true,
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("heading", { name: "Unlock your vault" }).waitFor();
      await page.getByLabel("Master password").fill("correct horse battery");
      await page.getByRole("button", { name: "Unlock" }).click();
      await page.getByRole("alert").filter({ hasText: "Wrong master password" }).waitFor();
      assert.equal(await page.getByLabel("Master password").inputValue(), "");
      await page.evaluate(() => (location.hash = "#/settings"));
      await page.getByRole("button", { name: "Export" }).click();
      await page.getByText("Exported", { exact: true }).waitFor();
    },
  },
  {
    name: "terminal: hiding the connection list and maximising a pane give a pane well over 100 columns",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: null, alive: false, buffer: "" },
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: /core-sw/ }).click();
      await emit(page, "terminal://connected", { paneId: "pane-0" });
      // The columns the pane last reported to the back end.
      const cols = (pane) =>
        page.evaluate(
          (p) => window.__vxCalls.filter((c) => c.cmd === "terminal_resize" && c.args.paneId === p).at(-1)?.args.cols ?? 0,
          pane,
        );
      const settle = async (pane, check) => {
        for (let i = 0; i < 50; i++) {
          if (check(await cols(pane))) return cols(pane);
          await page.waitForTimeout(100);
        }
        return cols(pane);
      };
      const withList = await settle("pane-0", (n) => n > 0);
      await page.getByRole("button", { name: "Hide connection list" }).click();
      await page.getByRole("heading", { name: "Connections" }).waitFor({ state: "detached" });
      const single = await settle("pane-0", (n) => n > withList);
      assert.ok(single > 110, `a single pane without the list has ${single} columns (${withList} with it)`);

      await page.getByRole("button", { name: "Quad grid viewport" }).click();
      const quad = await settle("pane-0", (n) => n < single);
      assert.ok(quad < 70, `a quad pane has ${quad} columns`);
      await page.getByRole("region", { name: "PANE-0" }).getByRole("button", { name: "Maximise pane" }).click();
      const maximised = await settle("pane-0", (n) => n > quad);
      assert.ok(maximised > 110, `a maximised pane has ${maximised} columns`);
      assert.equal(await page.getByRole("region", { name: "PANE-1" }).isVisible(), false);
      await page.getByRole("button", { name: "Restore layout" }).click();
      await page.getByRole("region", { name: "PANE-1" }).waitFor();
    },
  },
  {
    name: "terminal: the empty pane's chooser connects on Enter or a click on an option, not on arrow keys; a typed serial path opens a pane whose header keeps one line and leads with the device",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: null, alive: false, buffer: "" },
        list_serial_ports: [{ path: "/dev/ttyUSB0", kind: "usb", label: "/dev/ttyUSB0 — FTDI FT232R USB UART" }],
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: "Quad grid viewport" }).click();
      const connects = async () => (await calls(page)).filter((c) => c.cmd === "terminal_connect");

      // Arrow keys move through the list without connecting; Enter connects the one picked.
      const chooser = page.getByRole("region", { name: "PANE-1" }).getByLabel("Choose connection...");
      await chooser.focus();
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.type("cor"); // type-ahead
      await page.waitForTimeout(300);
      assert.equal(await chooser.inputValue(), CONN.id);
      assert.deepEqual(await connects(), []);
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_connect"));
      assert.deepEqual(
        (await connects()).map((c) => c.args),
        [{ paneId: "pane-1", connectionId: CONN.id }],
      );

      // A device that is not listed (a by-id link) is typed; its pane's header stays on one line.
      const path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
      await page.getByRole("region", { name: "PANE-3" }).getByRole("button", { name: "Open serial console" }).click();
      const dialog = page.getByRole("dialog", { name: "Open serial console" });
      await dialog.getByLabel("Device path").fill(path);
      await dialog.getByRole("button", { name: "Open", exact: true }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_connect_serial"));
      const serial = (await calls(page)).find((c) => c.cmd === "terminal_connect_serial");
      assert.deepEqual(serial.args, { paneId: "pane-3", path, baud: 9600 });
      await emit(page, "terminal://connected", { paneId: "pane-3" });
      const header = (pane) => page.getByRole("region", { name: pane }).locator("header");
      await header("PANE-3").getByText("SERIAL", { exact: true }).waitFor();
      const emptyHeight = (await header("PANE-2").boundingBox()).height;
      const serialHeight = (await header("PANE-3").boundingBox()).height;
      assert.ok(
        Math.abs(serialHeight - emptyHeight) <= 1,
        `the serial pane's header is ${serialHeight}px high, an empty one ${emptyHeight}px`,
      );
      // In the quad layout the header leads with the device's own name, its end in sight too.
      const device = header("PANE-3").getByTestId("serial-device");
      assert.equal(await device.getAttribute("title"), `${path} @ 9600`);
      const box = await header("PANE-3").boundingBox();
      for (const part of [device.locator("span").first(), device.locator("span").nth(1)]) {
        const b = await part.boundingBox();
        assert.ok(
          b && b.width > 0 && b.x >= box.x && b.x + b.width <= box.x + box.width,
          `the device name is in sight: ${JSON.stringify([b, box])}`,
        );
      }
      assert.ok((await device.textContent()).startsWith("usb-FTDI"));

      // A click on an option of the open list is a choice: it connects.
      const other = page.getByRole("region", { name: "PANE-2" }).getByLabel("Choose connection...");
      await other.click();
      await other.selectOption(CONN.id);
      await page.waitForFunction(() => window.__vxCalls.filter((c) => c.cmd === "terminal_connect").length === 2);
      assert.deepEqual((await connects()).at(-1).args, { paneId: "pane-2", connectionId: CONN.id });
    },
  },
  {
    name: "terminal: at 1024x600 in the quad layout one click on Connect in a pane that is not active connects",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: null, alive: false, buffer: "" },
      });
      await proMode(context);
      await page.setViewportSize({ width: 1024, height: 600 });
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: "Quad grid viewport" }).click();
      // The active first pane holds a session with output, so the bar offers its log and automation.
      await page.getByRole("button", { name: /core-sw/ }).click();
      await emit(page, "terminal://connected", { paneId: "pane-0" });
      await emit(page, "terminal://data", { paneId: "pane-0", data: Buffer.from("sw1# ").toString("base64") });
      await page.getByRole("button", { name: "Save log" }).waitFor();
      const frame = page.getByRole("region", { name: "PANE-3" });
      await frame.getByLabel("Choose connection...").selectOption(CONN.id);
      const before = await frame.boundingBox();
      await frame.getByRole("button", { name: "Connect" }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_connect" && c.args.paneId === "pane-3"));
      assert.deepEqual(await frame.boundingBox(), before, "the pane stays where it was clicked");
    },
  },
  {
    name: "terminal: at 1024x600 in the quad layout a serial pane keeps its Disconnect button and an ended session's sentence reads as a line",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: null, alive: false, buffer: "" },
        list_serial_ports: [{ path: "/dev/ttyA", kind: "pci", label: "/dev/ttyA" }],
      });
      await proMode(context);
      await page.setViewportSize({ width: 1024, height: 600 });
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: "Quad grid viewport" }).click();
      const frame = page.getByRole("region", { name: "PANE-2" });
      await frame.getByRole("button", { name: "Open serial console" }).click();
      const dialog = page.getByRole("dialog", { name: "Open serial console" });
      await dialog.getByLabel("Device path").fill("/dev/ttyA");
      await dialog.getByRole("button", { name: "Open", exact: true }).click();
      await emit(page, "terminal://connected", { paneId: "pane-2" });
      const header = frame.locator("header");
      // "ttyA @ 9600": the space before the at sign is drawn, not collapsed.
      const gap = await header.getByTestId("serial-device").evaluate((el) => {
        const [name, speed] = el.children;
        const text = [...speed.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.textContent.includes("@"));
        const at = document.createRange();
        at.setStart(text, text.textContent.indexOf("@"));
        at.setEnd(text, text.textContent.indexOf("@") + 1);
        return at.getBoundingClientRect().left - name.getBoundingClientRect().right;
      });
      assert.ok(gap >= 4, `the at sign is ${gap}px after the device name`);
      const box = await header.boundingBox();
      const button = await header.getByRole("button", { name: "Disconnect session" }).boundingBox();
      assert.ok(
        button && button.x >= box.x && button.x + button.width <= box.x + box.width,
        `${JSON.stringify(button)} in ${JSON.stringify(box)}`,
      );

      await emit(page, "terminal://closed", { paneId: "pane-2", reason: "device" });
      const sentence = frame.getByRole("status").locator("span").first();
      await sentence.waitFor();
      const lineHeight = await sentence.evaluate((el) => parseFloat(getComputedStyle(el).lineHeight));
      const { height } = await sentence.boundingBox();
      assert.ok(height <= 3 * lineHeight, `the sentence takes ${Math.round(height / lineHeight)} lines`);
      await frame.getByRole("button", { name: "Reconnect" }).waitFor();
    },
  },
  {
    name: "terminal: the host key notes of a pane outlive a page return",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: "c1", alive: true, buffer: "", end: 0, ended: null },
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: /core-sw/ }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_connect"));
      await emit(page, "terminal://hostkey", { paneId: "pane-0", host: "10.0.0.1:22", status: "new", got: "SHA256:abc" });
      await emit(page, "terminal://connected", { paneId: "pane-0" });
      const notes = page.getByTestId("notes-pane-0");
      await notes.filter({ hasText: "SHA256:abc" }).waitFor();
      await page.evaluate(() => (location.hash = "#/settings"));
      await page.getByRole("heading", { name: "Appearance" }).waitFor();
      await page.evaluate(() => (location.hash = "#/terminal"));
      await page.locator('[data-testid="terminal-pane-0"] .xterm-rows').waitFor();
      await notes.filter({ hasText: "SHA256:abc" }).waitFor({ timeout: 3_000 });
    },
  },
  {
    name: "terminal: a character split where the kept output ends and the live output begins shows whole",
    async run({ context, page, url }) {
      const kept = Buffer.concat([Buffer.from("caf"), Buffer.from("é").subarray(0, 1)]);
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: "c1", session: 1, alive: true, buffer: kept.toString("base64"), end: kept.length, ended: null },
      });
      await proMode(context);
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: /core-sw/ }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_connect"));
      await emit(page, "terminal://connected", { paneId: "pane-0" });
      await page.evaluate(() => (location.hash = "#/settings"));
      await page.getByRole("heading", { name: "Appearance" }).waitFor();
      await page.evaluate(() => (location.hash = "#/terminal"));
      const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
      await rows.filter({ hasText: "caf" }).waitFor();
      const rest = Buffer.concat([Buffer.from("é").subarray(1), Buffer.from(" au lait")]);
      await emit(page, "terminal://data", { paneId: "pane-0", data: rest.toString("base64"), offset: kept.length });
      await rows.filter({ hasText: "au lait" }).waitFor();
      assert.match(await rows.textContent(), /café au lait/);
    },
  },
  {
    name: "terminal: a changed host key is said once, in its pane, and at 1024x600 in the quad layout the pane's Reconnect stays in sight",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: null, alive: false, buffer: "" },
      });
      await proMode(context);
      await page.setViewportSize({ width: 1024, height: 600 });
      await page.goto(`${url}#/terminal`);
      await page.getByRole("button", { name: "Quad grid viewport" }).click();
      await page.getByRole("button", { name: /core-sw/ }).click();
      await page.waitForFunction(() => window.__vxCalls.some((c) => c.cmd === "terminal_connect"));
      const stored = "SHA256:Stored0fingerprint0of0the0switch0aaaaaaaaaa";
      const offered = "SHA256:Offered0fingerprint0of0someone0bbbbbbbbbbb";
      await emit(page, "terminal://hostkey", { paneId: "pane-0", host: "10.0.0.1:22", status: "changed", expected: stored, got: offered });
      await emit(page, "terminal://error", {
        paneId: "pane-0",
        message: `Connection failed: the host key of 10.0.0.1:22 has changed (stored ${stored}, offered ${offered}); not trusted`,
      });
      await emit(page, "terminal://closed", { paneId: "pane-0", reason: "failed" });
      const frame = page.getByRole("region", { name: "PANE-0" });
      const reconnect = frame.getByRole("button", { name: "Reconnect" });
      await reconnect.waitFor();
      const said = await page.evaluate(([a, b]) => [a, b].map((f) => document.body.innerText.split(f).length - 1), [stored, offered]);
      assert.deepEqual(said, [1, 1], "each fingerprint is shown once");
      const box = await frame.boundingBox();
      for (const control of [frame.getByRole("button", { name: "Forget stored key…" }), reconnect]) {
        const b = await control.boundingBox();
        assert.ok(b && b.y >= box.y && b.y + b.height <= box.y + box.height + 0.5, `${JSON.stringify(b)} in ${JSON.stringify(box)}`);
        const hit = await control.evaluate((el) => {
          const r = el.getBoundingClientRect();
          const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
          return el.contains(at) ? "" : (at?.outerHTML.slice(0, 160) ?? "nothing");
        });
        assert.equal(hit, "", `${await control.textContent()} is covered`);
      }
    },
  },
];
