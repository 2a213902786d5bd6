// The real back end: the browser test host serves the built UI and the command channel.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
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

export const realBackendTests = [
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
