// The real back end: the browser test host serves the built UI and the command channel.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer } from "node:net";
import { createInterface } from "node:readline";

async function startWebhost() {
  const data = mkdtempSync(join(tmpdir(), "vx-e2e-"));
  const child = spawn(process.env.VX_WEBHOST, [], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, XDG_DATA_HOME: data },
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
  const stop = () =>
    new Promise((done) => {
      if (child.exitCode !== null) return done();
      child.once("exit", done);
      child.stdin.end();
      setTimeout(() => child.exitCode === null && child.kill("SIGTERM"), 3_000);
    }).finally(() => rmSync(data, { recursive: true, force: true }));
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

// A telnet peer that asks the terminal what it is, where its cursor is, its colours and a mode as soon as
// a client connects, then keeps every byte the client sends (telnet negotiation left out).
async function startQueryingPeer() {
  const got = [];
  const server = createServer((sock) => {
    sock.write("\x1b[c\x1b[6n\x1b]10;?\x07\x1b]11;?\x1b\\\x1b[?1$pswitch> ");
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
    close: () => new Promise((done) => server.close(done)),
  };
}

const invoke = (page, cmd, args) => page.evaluate(([c, a]) => window.__VEXTORIN__.invoke(c, a), [cmd, args]);

export const realBackendTests = [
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
];
