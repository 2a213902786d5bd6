// The real back end: the browser test host serves the built UI and the command channel.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { closeSync, constants, existsSync, mkdtempSync, openSync, readSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer } from "node:net";
import { createInterface } from "node:readline";
import { settleOpenPages } from "./harness.mjs";

async function startWebhost(env = {}) {
  const data = mkdtempSync(join(tmpdir(), "vx-e2e-"));
  const child = spawn(process.env.VX_WEBHOST, [], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, ...env, XDG_DATA_HOME: data },
  });
  const lines = createInterface({ input: child.stdout });
  const first = await new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error("vextorin-webhost printed no start line")), 15_000);
    child.once("exit", (code) => fail(new Error(`vextorin-webhost exited early (${code})`)));
    lines.once("line", (l) => {
      clearTimeout(timer);
      ok(l);
    });
  });
  const m = /^VEXTORIN_WEBHOST (http:\/\/127\.0\.0\.1:\d+\/) (\S+)$/.exec(first);
  assert.ok(m, `unexpected start line: ${first}`);
  const [, url, token] = m;
  const bridge = await (await fetch(`${url}__vx/bridge.js`)).text();
  // The page's fetches (fonts a dialog asked for) end before the host does.
  const stop = () =>
    settleOpenPages()
      .then(
        () =>
          new Promise((done) => {
            if (child.exitCode !== null) return done();
            child.once("exit", done);
            child.stdin.end();
            setTimeout(() => child.exitCode === null && child.kill("SIGTERM"), 3_000);
          }),
      )
      .finally(() => rmSync(data, { recursive: true, force: true }));
  return { url, token, bridge, stop };
}

// Opens `route` served by the web host: the token first, then the bridge code
// itself, as one script that runs before the page's own.
async function openFromHost(context, page, host, route) {
  await context.addInitScript({
    content:
      `sessionStorage.setItem("vextorin-webhost-token", ${JSON.stringify(host.token)});\n` +
      `localStorage.setItem("vextorin-mode", "pro");\n${host.bridge}`,
  });
  await page.goto(`${host.url}#${route}`);
}

// A telnet peer that greets every client with `greeting` and keeps every byte the clients send
// (telnet negotiation left out); the test sends to its clients or ends their sessions at will.
async function startTelnetPeer(greeting) {
  const got = [];
  const clients = new Set();
  let connections = 0;
  const server = createServer((sock) => {
    connections++;
    clients.add(sock);
    sock.on("close", () => clients.delete(sock));
    sock.write(greeting);
    let iac = [];
    sock.on("data", (buf) => {
      for (const b of buf) {
        // IAC sequences: a command with its option, or a subnegotiation up to IAC SE
        if (iac.length === 0 && b !== 255) {
          got.push(b);
          continue;
        }
        iac.push(b);
        if (iac.length === 2 && iac[1] === 255) {
          got.push(255);
          iac = [];
        } else if (iac.length === 2 && iac[1] < 251 && iac[1] !== 250) iac = [];
        else if (iac.length === 3 && iac[1] >= 251) iac = [];
        else if (iac[1] === 250 && iac.length > 3 && iac.at(-2) === 255 && b === 240) iac = [];
      }
    });
    sock.on("error", () => undefined);
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return {
    port: server.address().port,
    received: () => Buffer.from(got).toString("latin1"),
    connections: () => connections,
    send: (text) => clients.forEach((c) => c.write(text)),
    // the device ends the session: its last words, then the connection closes
    hangUp: (text) => clients.forEach((c) => c.end(text)),
    close: () =>
      new Promise((done) => {
        clients.forEach((c) => c.destroy());
        server.close(done);
      }),
  };
}

// A telnet peer that asks the terminal what it is, where its cursor is, its colours and a mode as soon as
// a client connects.
const startQueryingPeer = () => startTelnetPeer("\x1b[c\x1b[6n\x1b]10;?\x07\x1b]11;?\x1b\\\x1b[?1$pswitch> ");

const invoke = (page, cmd, args) => page.evaluate(([c, a]) => window.__VEXTORIN__.invoke(c, a), [cmd, args]);

// An unlocked vault holding one telnet connection per peer, named as given, and the Terminal page shown.
async function openTerminalWith(context, page, host, peers) {
  await openFromHost(context, page, host, "/settings");
  await invoke(page, "vault_init", { master: "correct horse battery" });
  for (const [name, peer] of Object.entries(peers))
    await invoke(page, "save_connection", {
      connection: { name, protocol: "telnet", host: "127.0.0.1", port: peer.port, username: "", authKind: "password" },
      secret: null,
      keyPassphrase: null,
    });
  await page.evaluate(() => (location.hash = "#/terminal"));
}

async function leaveAndReturn(page) {
  await page.evaluate(() => (location.hash = "#/settings"));
  await page.getByRole("heading", { name: "Appearance" }).waitFor();
  await page.evaluate(() => (location.hash = "#/terminal"));
}

async function until(page, check, what) {
  for (let i = 0; i < 100 && !check(); i++) await page.waitForTimeout(50);
  assert.ok(check(), what());
}

// A socat pty pair: the program opens `dev`, the test plays the device on `peer` (non-blocking reads).
async function startPtyPair() {
  const dir = mkdtempSync(join(tmpdir(), "vx-e2e-pty-"));
  const socat = spawn("socat", [`pty,raw,echo=0,link=${dir}/dev`, `pty,raw,echo=0,link=${dir}/peer`], { stdio: "ignore" });
  for (let i = 0; i < 100 && !(existsSync(`${dir}/dev`) && existsSync(`${dir}/peer`)); i++) await new Promise((r) => setTimeout(r, 50));
  const fd = openSync(`${dir}/peer`, constants.O_RDWR | constants.O_NONBLOCK | constants.O_NOCTTY);
  let got = "";
  const drain = () => {
    const buf = Buffer.alloc(4096);
    for (;;) {
      try {
        const n = readSync(fd, buf, 0, buf.length, null);
        if (n <= 0) return;
        got += buf.toString("latin1", 0, n);
      } catch {
        return;
      }
    }
  };
  return {
    dev: `${dir}/dev`,
    send: (text) => writeSync(fd, text),
    received: () => (drain(), got),
    stop: () => {
      closeSync(fd);
      socat.kill("SIGTERM");
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const realBackendTests = [
  {
    name: "terminal against the real back end: a serial session outlives a page change and frees its port when it ends",
    async run({ context, page }) {
      const host = await startWebhost();
      const pty = await startPtyPair();
      try {
        await openFromHost(context, page, host, "/settings");
        await invoke(page, "vault_init", { master: "correct horse battery" });
        await page.evaluate(() => (location.hash = "#/terminal"));
        const open = async () => {
          await page.getByRole("region", { name: "PANE-0" }).getByRole("button", { name: "Open serial console" }).click();
          const dialog = page.getByRole("dialog", { name: "Open serial console" });
          await dialog.getByLabel("Device path").fill(pty.dev);
          await dialog.getByRole("button", { name: "Open", exact: true }).click();
        };
        await open();
        const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
        const until = async (check, what) => {
          for (let i = 0; i < 100 && !check(); i++) await page.waitForTimeout(50);
          assert.ok(check(), what);
        };
        // What the device sends before the session has opened the port is lost: it sends until shown.
        const sendUntilShown = async (text) => {
          for (let i = 0; i < 20; i++) {
            pty.send(text);
            if (
              await rows
                .filter({ hasText: text })
                .waitFor({ timeout: 500 })
                .then(
                  () => true,
                  () => false,
                )
            )
              return;
          }
          await rows.filter({ hasText: text }).waitFor({ timeout: 1_000 });
        };
        await sendUntilShown("Router>");

        await page.evaluate(() => (location.hash = "#/settings"));
        await page.getByRole("heading", { name: "Appearance" }).waitFor();
        await page.evaluate(() => (location.hash = "#/terminal"));
        // The same session, with what it showed; no error, and data flows both ways.
        await rows.filter({ hasText: "Router>" }).waitFor();
        pty.send(" en");
        await rows.filter({ hasText: "Router> en" }).waitFor({ timeout: 10_000 });
        await page.locator('[data-testid="terminal-pane-0"] .xterm-helper-textarea').focus();
        await page.keyboard.type("show");
        await until(() => pty.received() === "show", `the device got ${JSON.stringify(pty.received())}`);
        assert.equal(await rows.filter({ hasText: "busy" }).count(), 0);

        // Ended, the port opens again at once.
        // Disconnected, the pane keeps what it showed until it is cleared.
        await page.getByRole("region", { name: "PANE-0" }).getByRole("button", { name: "Disconnect session" }).click();
        await page.getByRole("region", { name: "PANE-0" }).getByRole("status").filter({ hasText: "disconnected" }).waitFor();
        assert.ok((await rows.textContent()).includes("Router> en"));
        await page.getByRole("region", { name: "PANE-0" }).getByRole("button", { name: "Clear pane" }).click();
        await open();
        await sendUntilShown("again>");
      } finally {
        await host.stop();
        pty.stop();
      }
    },
  },
  {
    name: "terminal against the real back end: a pane shown again sends nothing to its session until a key is typed",
    async run({ context, page }) {
      const host = await startWebhost();
      const peer = await startQueryingPeer();
      try {
        await openFromHost(context, page, host, "/settings");
        await invoke(page, "vault_init", { master: "correct horse battery" });
        await invoke(page, "save_connection", {
          connection: { name: "query-peer", protocol: "telnet", host: "127.0.0.1", port: peer.port, username: "", authKind: "password" },
          secret: null,
          keyPassphrase: null,
        });
        await page.evaluate(() => (location.hash = "#/terminal"));
        await page.getByRole("button", { name: /query-peer/ }).click();
        const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
        await rows.filter({ hasText: "switch>" }).waitFor({ timeout: 10_000 });
        // Queries that arrive live are answered: device attributes, cursor position, two colours, the mode.
        const until = async (check, what) => {
          for (let i = 0; i < 100 && !check(peer.received()); i++) await page.waitForTimeout(50);
          assert.ok(check(peer.received()), `${what}: the peer got ${JSON.stringify(peer.received())}`);
        };
        await until((r) => /\x1b\[\?1;2\$y/.test(r), "live answers");
        const live = peer.received();
        assert.match(live, /^\x1b\[\?[\d;]+c\x1b\[\d+;\d+R\x1b\]10;rgb:[^\x1b\x07]+(\x1b\\|\x07)\x1b\]11;rgb:/);

        for (let i = 0; i < 3; i++) {
          await page.evaluate(() => (location.hash = "#/settings"));
          await page.getByRole("heading", { name: "Appearance" }).waitFor();
          await page.evaluate(() => (location.hash = "#/terminal"));
          await rows.filter({ hasText: "switch>" }).waitFor();
          await page.waitForTimeout(300);
        }
        await page.getByRole("button", { name: "Quad grid viewport" }).click();
        await page.getByRole("button", { name: "Single viewport" }).click();
        await rows.filter({ hasText: "switch>" }).waitFor();
        await page.waitForTimeout(500);
        assert.equal(JSON.stringify(peer.received()), JSON.stringify(live), "a pane shown again sent nothing");

        await page.locator('[data-testid="terminal-pane-0"] .xterm-helper-textarea').focus();
        await page.keyboard.type("show ver");
        await until((r) => r.length >= live.length + 8, "typed text");
        await page.waitForTimeout(300);
        assert.equal(JSON.stringify(peer.received().slice(live.length)), JSON.stringify("show ver"));
      } finally {
        await host.stop();
        await peer.close();
      }
    },
  },
  {
    name: "terminal against the real back end: in the split layout keys after page returns and a layout change reach the highlighted pane's device only",
    timeoutMs: 90_000,
    async run({ context, page }) {
      const host = await startWebhost();
      const left = await startTelnetPeer("left> ");
      const right = await startTelnetPeer("right> ");
      try {
        await openTerminalWith(context, page, host, { "left-sw": left, "right-sw": right });
        await page.getByRole("button", { name: "Split columns viewport" }).click();
        for (const [pane, name, prompt] of [
          ["PANE-0", "left-sw", "left>"],
          ["PANE-1", "right-sw", "right>"],
        ]) {
          const frame = page.getByRole("region", { name: pane });
          await frame.getByLabel("Choose connection...").selectOption({ label: `${name} (127.0.0.1)` });
          await frame.getByRole("button", { name: "Connect" }).click();
          await frame.locator(".xterm-rows").filter({ hasText: prompt }).waitFor({ timeout: 10_000 });
        }
        const got = () => JSON.stringify([left.received(), right.received()]);
        const typed = async (text, want) => {
          await page.keyboard.type(text);
          await until(
            page,
            () => got() === JSON.stringify(want),
            () => `after ${JSON.stringify(text)} the peers got ${got()}`,
          );
        };

        // The first pane is highlighted by a click on its header; keys follow it without another click.
        await page.getByRole("region", { name: "PANE-0" }).locator("header").click();
        await leaveAndReturn(page);
        await page.getByRole("region", { name: "PANE-1" }).locator(".xterm-rows").filter({ hasText: "right>" }).waitFor();
        await typed("a", ["a", ""]);
        await page.getByRole("button", { name: "Quad grid viewport" }).click();
        await page.getByRole("region", { name: "PANE-3" }).waitFor();
        await page.getByRole("button", { name: "Split columns viewport" }).click();
        await page.getByRole("region", { name: "PANE-3" }).waitFor({ state: "detached" });
        await typed("b", ["ab", ""]);

        // The second pane highlighted, two returns: the keys go to its device.
        await page.getByRole("region", { name: "PANE-1" }).locator("header").click();
        await leaveAndReturn(page);
        await leaveAndReturn(page);
        await page.getByRole("region", { name: "PANE-0" }).locator(".xterm-rows").filter({ hasText: "left>" }).waitFor();
        await typed("c", ["ab", "c"]);
        await page.waitForTimeout(300);
        assert.equal(got(), JSON.stringify(["ab", "c"]));
        assert.deepEqual([left.connections(), right.connections()], [1, 1], "no session was opened again");
      } finally {
        await host.stop();
        await left.close();
        await right.close();
      }
    },
  },
  {
    name: "terminal against the real back end: a double-click on a connection opens one session and shows its greeting",
    timeoutMs: 90_000,
    async run({ context, page }) {
      const host = await startWebhost();
      const peer = await startTelnetPeer("access-sw login: ");
      try {
        await openTerminalWith(context, page, host, { "access-sw": peer });
        await page.getByRole("button", { name: /access-sw/ }).dblclick();
        const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
        await rows.filter({ hasText: "access-sw login:" }).waitFor({ timeout: 10_000 });
        // A third click a moment later is still the same choice.
        await page.getByRole("button", { name: /access-sw/ }).click();
        await page.waitForTimeout(500);
        assert.equal(peer.connections(), 1, "one action, one connection");
        await page.locator('[data-testid="terminal-pane-0"] .xterm-helper-textarea').focus();
        await page.keyboard.type("admin");
        await until(
          page,
          () => peer.received() === "admin",
          () => `the peer got ${JSON.stringify(peer.received())}`,
        );
        await rows.filter({ hasText: "access-sw login:" }).waitFor();
      } finally {
        await host.stop();
        await peer.close();
      }
    },
  },
  {
    name: "terminal against the real back end: keys typed right after a page return all reach the device, once and in order",
    timeoutMs: 90_000,
    async run({ context, page }) {
      const host = await startWebhost();
      const peer = await startTelnetPeer("dist-rtr# ");
      try {
        await openTerminalWith(context, page, host, { "dist-rtr": peer });
        await page.getByRole("button", { name: /dist-rtr/ }).click();
        const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
        await rows.filter({ hasText: "dist-rtr#" }).waitFor({ timeout: 10_000 });
        // Kept output worth drawing again, so the keys land while it is drawn.
        peer.send(Array.from({ length: 200 }, (_, i) => `\x1b[3${i % 8}mline ${i}\x1b[0m\r\n`).join("") + "dist-rtr# ");
        await rows.filter({ hasText: "line 199" }).waitFor();
        let want = "";
        for (const [i, gaps] of [
          [0, [0, 10, 30]],
          [1, [0, 0, 0]],
          [2, [30, 10, 0]],
        ]) {
          await page.evaluate(() => (location.hash = "#/settings"));
          await page.getByRole("heading", { name: "Appearance" }).waitFor();
          await page.evaluate(() => (location.hash = "#/terminal"));
          const started = Date.now();
          for (const [j, at] of gaps.entries()) {
            const wait = at - (Date.now() - started);
            if (wait > 0) await page.waitForTimeout(wait);
            const key = `${"fqz"[i]}${j}`;
            await page.keyboard.type(key);
            want += key;
          }
          await until(
            page,
            () => peer.received() === want,
            () => `after return ${i} the peer got ${JSON.stringify(peer.received())}, not ${JSON.stringify(want)}`,
          );
        }
        await page.waitForTimeout(300);
        assert.equal(peer.received(), want);
        assert.equal(peer.connections(), 1);
      } finally {
        await host.stop();
        await peer.close();
      }
    },
  },
  {
    name: "terminal against the real back end: a session the device closed stays ended, with its last output, across two page returns",
    timeoutMs: 90_000,
    async run({ context, page }) {
      const host = await startWebhost();
      const peer = await startTelnetPeer("edge-rtr> ");
      try {
        await openTerminalWith(context, page, host, { "edge-rtr": peer });
        await page.getByRole("button", { name: /edge-rtr/ }).click();
        const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
        await rows.filter({ hasText: "edge-rtr>" }).waitFor({ timeout: 10_000 });
        await page.locator('[data-testid="terminal-pane-0"] .xterm-helper-textarea').focus();
        await page.keyboard.type("exit\r");
        await until(
          page,
          () => /^exit\r/.test(peer.received()),
          () => `the peer got ${JSON.stringify(peer.received())}`,
        );
        const typed = peer.received();
        peer.hangUp("exit\r\nlast words from edge-rtr\r\n");
        const note = page.getByRole("region", { name: "PANE-0" }).getByRole("status");
        await note.filter({ hasText: "closed by the device" }).waitFor({ timeout: 10_000 });
        await rows.filter({ hasText: "last words from edge-rtr" }).waitFor();

        for (let i = 0; i < 2; i++) {
          await leaveAndReturn(page);
          await rows.filter({ hasText: "last words from edge-rtr" }).waitFor();
          await note.filter({ hasText: "closed by the device" }).waitFor();
        }
        await page.waitForTimeout(500);
        assert.equal(peer.connections(), 1, "nobody asked for a second connection");
        assert.equal(peer.received(), typed);
      } finally {
        await host.stop();
        await peer.close();
      }
    },
  },
  {
    name: "terminal against the real back end: output that keeps arriving while the pane is shown again appears once, in order",
    timeoutMs: 90_000,
    async run({ context, page }) {
      const host = await startWebhost();
      const peer = await startTelnetPeer("feed> ");
      let timer = null;
      try {
        await openTerminalWith(context, page, host, { "console-feed": peer });
        await page.getByRole("button", { name: /console-feed/ }).click();
        const rows = page.locator('[data-testid="terminal-pane-0"] .xterm-rows');
        await rows.filter({ hasText: "feed>" }).waitFor({ timeout: 10_000 });
        // Numbered words, one every few milliseconds for a few seconds, all of them fitting on the screen.
        const words = 400;
        let sent = 0;
        timer = setInterval(() => sent < words && peer.send(`${String(++sent).padStart(4, "0")} `), 8);
        for (let i = 0; i < 3; i++) {
          await leaveAndReturn(page);
          await rows.filter({ hasText: /\d{4}/ }).waitFor();
        }
        while (sent < words) await page.waitForTimeout(50);
        clearInterval(timer);
        timer = null;
        await rows.filter({ hasText: String(words).padStart(4, "0") }).waitFor({ timeout: 10_000 });
        const shown = ((await rows.textContent()) ?? "").match(/\d{4}/g).map(Number);
        assert.deepEqual(
          shown,
          Array.from({ length: words }, (_, i) => i + 1),
        );
      } finally {
        if (timer) clearInterval(timer);
        await host.stop();
        await peer.close();
      }
    },
  },
  {
    name: "ping panel against the real back end: 127.0.0.1, count 2, lines stream, then a stop",
    async run({ context, page }) {
      const host = await startWebhost();
      try {
        await openFromHost(context, page, host, "/diagnostics");
        await page.getByRole("tab", { name: "Ping" }).click();
        await page.getByLabel("Target Host or IP").fill("127.0.0.1");
        await page.getByLabel("Count").fill("2");
        await page.getByRole("button", { name: "Start Ping" }).click();
        await page.getByText(/icmp_seq=1\b/).waitFor({ timeout: 10_000 });
        await page.getByText(/icmp_seq=2\b/).waitFor({ timeout: 10_000 });
        // the run ends by itself: the panel goes idle on ping://stopped
        await page.getByRole("button", { name: "Start Ping" }).waitFor({ timeout: 10_000 });

        await page.getByLabel("Count").fill("");
        await page.getByRole("button", { name: "Start Ping" }).click();
        await page.getByText(/icmp_seq=2\b/).waitFor({ timeout: 10_000 });
        await page.getByRole("button", { name: "Stop Ping" }).click();
        await page.getByRole("button", { name: "Start Ping" }).waitFor();
        const out = page.getByTestId("ping-output");
        const before = (await out.textContent()) ?? "";
        await page.waitForTimeout(2_000);
        assert.equal((await out.textContent()) ?? "", before, "no line arrives after the stop");
        assert.match(before, /icmp_seq=2/);
      } finally {
        await host.stop();
      }
    },
  },
  {
    name: "settings: the third-party notices come from the program, with the bundled packages and compiled-in libraries",
    async run({ context, page }) {
      const host = await startWebhost();
      try {
        await openFromHost(context, page, host, "/settings");
        await page.getByRole("button", { name: "Third-party notices" }).click();
        const dialog = page.getByRole("dialog", { name: "Third-party notices" });
        await dialog.getByText(/^Format: https:\/\/www\.debian\.org/).waitFor({ timeout: 10_000 });
        const text = (await dialog.locator("pre").textContent()) ?? "";
        for (const part of ["ui/node_modules/react/*", "ui/node_modules/@fontsource/poppins/*", "include/nlohmann/*", "include/asio/*"])
          assert.ok(text.includes(`Files: ${part}`), `notices cover ${part}`);
        await dialog.getByRole("button", { name: "Close" }).click();
        await dialog.waitFor({ state: "detached" });
      } finally {
        await host.stop();
      }
    },
  },
  ...["de", "fr", "es", "it", "zh", "hi"].map((lang) => ({
    name: `${lang}: WHOIS and RDAP with both servers refused read wholly in the language, by domain and by IP`,
    async run({ context, page }) {
      // Both servers on loopback, where nothing listens on their ports.
      const host = await startWebhost({ VX_RDAP_HOST: "127.0.0.1", VX_WHOIS_IANA_HOST: "127.0.0.1" });
      try {
        await context.addInitScript((l) => localStorage.setItem("vextorin-locale", l), lang);
        await openFromHost(context, page, host, "/diagnostics");
        await page.getByRole("tab").nth(6).click();
        const query = page.locator("[role=tabpanel] input").first();
        for (const q of ["example.test", "127.0.0.2"]) {
          const before = (await page.getByRole("alert").allTextContents()).join("|");
          await query.fill(q);
          await query.press("Enter");
          await page.waitForFunction(
            (prev) => {
              const now = [...document.querySelectorAll("[role=alert]")].map((a) => a.textContent).join("|");
              return now !== prev && now.includes("127.0.0.1:443");
            },
            before,
            { timeout: 20_000 },
          );
          const text = (await page.getByRole("alert").allTextContents()).join("|");
          // What may stay: the protocols' names, the addresses and numbers.
          const rest = text.replace(/RDAP|WHOIS|[\d.:[\]]+/g, " ");
          const english = /\b(connect|Connection|refused|failed|fallback|lookup|os error)\b/.exec(rest);
          assert.equal(english, null, `${q}: ${text}`);
          if (lang === "zh" || lang === "hi") assert.doesNotMatch(rest, /[A-Za-z]{2,}/, `${q}: ${text}`);
          if (q === "example.test") assert.ok(text.includes("127.0.0.1:43"), `the WHOIS fallback's own failure: ${text}`);
          await query.fill("");
        }
      } finally {
        await host.stop();
      }
    },
  })),
];
