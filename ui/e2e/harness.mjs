// Browser set-up shared by every end-to-end test: Debian's chromium, nothing off the machine,
// and a failure for any console error, page error or policy violation.
import { chromium } from "playwright-core";

// Pages still open, so a test host can wait for them before it stops.
const openPages = new Set();

export const CHROMIUM = process.env.VX_CHROMIUM ?? "/usr/bin/chromium";

export async function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

function isLoopback(url) {
  try {
    const u = new URL(url);
    return (u.protocol === "http:" || u.protocol === "ws:") && u.hostname === "127.0.0.1";
  } catch {
    return false;
  }
}

/** A fresh context and page; `problems` collects everything that must fail the test. */
export async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 832 } });
  const problems = [];
  const blocked = [];
  // Requests the page started and that have not ended; an event stream stays open by design.
  const inFlight = new Set();
  context.on("request", (r) => r.resourceType() !== "eventsource" && inFlight.add(r));
  context.on("requestfinished", (r) => inFlight.delete(r));
  context.on("requestfailed", (r) => inFlight.delete(r));
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (isLoopback(url)) return route.continue();
    blocked.push(url);
    problems.push(`blocked request to ${url}`);
    return route.abort();
  });
  await context.addInitScript(() => {
    window.__VX_OUI_BASE__ = ""; // the start-up registry refresh stays on the machine
    document.addEventListener("securitypolicyviolation", (e) => {
      console.error(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`);
    });
  });
  const page = await context.newPage();
  page.on("console", (msg) => {
    if (msg.type() === "error") problems.push(`console error: ${msg.text()}`);
  });
  page.on("pageerror", (err) => problems.push(`page error: ${err.message}`));
  const env = { context, page, problems, blocked, settle: () => settle(page, inFlight) };
  openPages.add(env);
  context.on("close", () => openPages.delete(env));
  return env;
}

/**
 * Waits until what the page started has ended: its fonts loaded and no request in flight, twice
 * in a row a little apart (a font that finishes can start the next). A page still busy after
 * `limitMs` is left as it is: whatever then fails speaks for itself.
 */
async function settle(page, inFlight, limitMs = 15_000) {
  const end = Date.now() + limitMs;
  let quiet = 0;
  while (quiet < 2 && Date.now() < end) {
    let fontsDone = true;
    try {
      fontsDone = await page.evaluate(() =>
        Promise.race([document.fonts.ready.then(() => true), new Promise((r) => setTimeout(() => r(false), 1_000))]),
      );
    } catch {
      if (page.isClosed()) return; // nothing of it is left to wait for
      fontsDone = false; // navigating: the next document's fonts are asked next time
    }
    quiet = fontsDone && inFlight.size === 0 ? quiet + 1 : 0;
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Lets every open page settle, so no fetch of theirs meets a server that is going away. */
export async function settleOpenPages() {
  await Promise.all([...openPages].map((env) => env.settle()));
}

/**
 * Defines a bridge before the page runs that answers commands from `fixtures`: a value, { err }
 * for a refusal, or { delayMs, value } for an answer that takes a while, as the back end's do.
 */
// A saved SSH connection, as the vault lists it.
export const CONN = {
  id: "c1",
  name: "core-sw",
  protocol: "ssh",
  host: "192.0.2.1",
  port: 22,
  username: "admin",
  authKind: "password",
  hasSecret: true,
  updatedAt: 1,
};

export async function installFakeBridge(context, fixtures) {
  await context.addInitScript((fx) => {
    const subs = new Map();
    window.__vxCalls = [];
    window.__VEXTORIN__ = {
      invoke(cmd, args) {
        window.__vxCalls.push({ cmd, args });
        if (!(cmd in fx)) return Promise.resolve(null);
        const answer = fx[cmd];
        if (answer && typeof answer === "object" && "err" in answer) return Promise.reject(answer.err);
        if (answer && typeof answer === "object" && "delayMs" in answer)
          return new Promise((resolve) => setTimeout(() => resolve(answer.value), answer.delayMs));
        return Promise.resolve(answer);
      },
      listen(event, cb) {
        if (!subs.has(event)) subs.set(event, new Set());
        subs.get(event).add(cb);
        return () => subs.get(event).delete(cb);
      },
      emit(event, payloadJson) {
        const payload = JSON.parse(payloadJson);
        for (const cb of subs.get(event) ?? []) cb(payload);
      },
    };
  }, fixtures);
}

export async function calls(page) {
  return page.evaluate(() => window.__vxCalls);
}

export async function emit(page, event, payload) {
  await page.evaluate(([e, p]) => window.__VEXTORIN__.emit(e, JSON.stringify(p)), [event, payload]);
}
