// End-to-end tests in headless chromium: fake-bridge tests against ui/dist on a local
// static server, and one ping run against the real back end when VX_WEBHOST is given.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { launchBrowser, openPage } from "./harness.mjs";
import { startStaticServer } from "./server.mjs";
import { browserPreviewTests, fakeBridgeTests } from "./tests.mjs";
import { beamTests } from "./beam.mjs";
import { pathSpeedTests } from "./pathspeed.mjs";
import { diagTests } from "./diag.mjs";
import { healthTests } from "./health.mjs";
import { lanScanTests } from "./lanscan.mjs";
import { realBackendTests } from "./webhost.mjs";
import { terminalTests } from "./terminal.mjs";
import { focusTests } from "./focus.mjs";
import { toolsTests } from "./tools.mjs";
import { remoteCheckTests } from "./remote.mjs";
import {
  buttonLayoutTests,
  devanagariFontTests,
  errorLanguageTests,
  formLayoutTests,
  languageTests,
  layoutTests,
  paneLayoutTests,
} from "./language.mjs";

const dist = fileURLToPath(new URL("../dist", import.meta.url));
if (!existsSync(`${dist}/index.html`)) {
  console.error("ui/dist is missing: run `npm run build` first");
  process.exit(2);
}

const only = process.argv[2] ? new RegExp(process.argv[2]) : null;
const browser = await launchBrowser();
const server = await startStaticServer(dist);
let failed = 0;
let passed = 0;
let skipped = 0;

async function runOne(test, url, setup) {
  if (only && !only.test(test.name)) return;
  const env = await openPage(browser);
  const started = Date.now();
  try {
    const ctx = { ...env, url };
    if (setup) await setup(ctx);
    const result = await Promise.race([
      test.run(ctx),
      new Promise((_, reject) => {
        const ms = test.timeoutMs ?? 60_000;
        setTimeout(() => reject(new Error(`timed out after ${ms / 1000} s`)), ms);
      }),
    ]);
    if (result === "skip") {
      skipped++;
      return;
    }
    await env.settle(); // what the page started ends before the page closes
    await env.page.waitForTimeout(100); // late console errors still count
    if (env.problems.length) throw new Error(env.problems.join("\n"));
    passed++;
    console.log(`ok   ${test.name} (${Date.now() - started} ms)`);
  } catch (e) {
    failed++;
    console.log(
      `FAIL ${test.name}\n     ${String(e?.stack ?? e)
        .split("\n")
        .slice(0, 6)
        .join("\n     ")}`,
    );
    if (env.problems.length) console.log(`     problems: ${env.problems.join(" | ")}`);
  } finally {
    await env.context.close();
  }
}

try {
  for (const t of [
    ...fakeBridgeTests,
    ...browserPreviewTests,
    ...beamTests,
    ...terminalTests,
    ...focusTests,
    ...toolsTests,
    ...pathSpeedTests,
    ...diagTests,
    ...healthTests,
    ...remoteCheckTests,
    ...lanScanTests,
    ...languageTests,
    ...errorLanguageTests,
    ...devanagariFontTests,
    ...layoutTests,
    ...buttonLayoutTests,
    ...formLayoutTests,
    ...paneLayoutTests,
  ])
    await runOne(t, server.url);
  for (const t of realBackendTests) {
    if (only && !only.test(t.name)) continue;
    if (!process.env.VX_WEBHOST) {
      skipped++;
      console.log(`skip ${t.name}: VX_WEBHOST is not set (path of the vextorin-webhost program)`);
      continue;
    }
    await runOne(t, null, t.setup);
  }
} finally {
  await server.close();
  await browser.close();
}
console.log(`\n${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed ? 1 : 0);
