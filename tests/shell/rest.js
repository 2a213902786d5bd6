// Runs inside the window's page (an async function body) after a line that
// sets `restPlan` = { seconds, phases: [names], longMinutes, settleMinutes,
// syslogPort, floodPort, tricklePort, tftpPort, tftpDir, target }. Drives the page as a user would and returns when each
// phase began and ended (page clock, ms), for the sampler outside to cut its
// figures by.
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (pred, ms) => {
  for (let t = 0; t < ms && !pred(); t += 100) await wait(100);
  return pred();
};
const out = { phases: [], problems: [] };
// The first problem notes where the page was and what it showed.
const problem = (what) => {
  if (out.problems.length === 0)
    out.seen = {
      hash: location.hash,
      text: document.body.innerText.slice(0, 600),
    };
  out.problems.push(what);
};
const byText = (selector, text) =>
  [...document.querySelectorAll(selector)].find(
    (e) => e.textContent.trim() === text && !e.disabled,
  );
const click = async (selector, text) => {
  const found = await until(() => byText(selector, text), 15000);
  if (!found) return problem(`no ${selector} "${text}"`);
  byText(selector, text).click();
};
// The field under a label, filled the way typing fills it (React reads the input event).
const fill = async (label, value) => {
  const find = () =>
    [...document.querySelectorAll("label")]
      .find((l) => l.querySelector(".eyebrow")?.textContent.trim() === label)
      ?.querySelector("input");
  if (!(await until(find, 15000))) return problem(`no field "${label}"`);
  const input = find();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(
    input,
    value,
  );
  input.dispatchEvent(new Event("input", { bubbles: true }));
};
const go = async (hash, settle = 500) => {
  location.hash = hash;
  await wait(settle);
};
const phase = async (name, seconds) => {
  await wait(1000);
  const start = Date.now();
  const frames = framesAsked;
  await wait(seconds * 1000);
  const end = Date.now();
  out.phases.push({ name, start, end });
  out.framesPerSecond = {
    ...out.framesPerSecond,
    [name]: Math.round(((framesAsked - frames) * 10000) / (end - start)) / 10,
  };
};
// A stream's phase, and with plan.warmSeconds the same again once the page's
// code is warm: the first seconds of a stream also pay for compiling it.
const streamPhase = async (name, seconds) => {
  await phase(name, seconds);
  if (!(plan.warmSeconds > 0)) return;
  await wait(plan.warmSeconds * 1000);
  await phase(`${name}, warm`, seconds);
};
const shows = (text) => document.body.textContent.includes(text);
// The round the path page shows ("Round 12"), 0 when none.
const roundShown = () =>
  Number(/Round (\d+)/.exec(document.body.textContent)?.[1] ?? 0);
// Hides and shows the window as minimising it does (a test build's hook).
const windowTo = (what) =>
  window.webkit.messageHandlers.vxWindow.postMessage(what);
const startSyslog = async (port) => {
  await go("#/devices");
  await click("[role=tab]", "Syslog");
  await fill("Listen port", String(port));
  await click("button", "Start receiver");
  if (!(await until(() => shows("Listening on UDP"), 15000)))
    problem(`syslog on ${port}: the receiver did not start`);
};
const startTftp = async () => {
  await go("#/devices");
  await click("[role=tab]", "TFTP Server");
  await fill("Serve directory", plan.tftpDir);
  await fill("Port", String(plan.tftpPort));
  await click("button", "Start server");
  if (!(await until(() => shows("Serving on UDP"), 15000)))
    problem("tftp: the server did not start");
};
const startPing = async () => {
  await go("#/diagnostics");
  await click("[role=tab]", "Ping");
  await fill("Target Host or IP", plan.target);
  await fill("Count", "");
  await click("button", "Start Ping");
};
// The number a flood message carries ("... event 1234"), 0 when none.
const eventNumber = (text) => Number(/event (\d+)$/.exec(text ?? "")?.[1] ?? 0);
// The newest message the syslog list shows.
const topEvent = () =>
  eventNumber(
    document.querySelector("ul[aria-label] > li")?.textContent?.trim(),
  );
const startTrace = async (name) => {
  await go("#/path");
  await fill("Target host or IP", plan.target);
  await click("button", "Start");
  if (!(await until(() => shows("Tracing"), 15000)))
    problem(`${name}: the trace did not start`);
};

// Frames the page asks for (each one a drawing of what changed), counted per phase.
let framesAsked = 0;
const askFrame = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (cb) => {
  framesAsked++;
  return askFrame(cb);
};
await until(() => document.querySelector("nav, main"), 30000);
// A first start opens the guided view; the tools are in the advanced one.
byText("button", "Advanced")?.click();
await wait(500);
const plan = restPlan;
const run = async () => {
  for (const name of plan.phases) {
    if (name === "home" || name === "home after") {
      // The first page, before any stream and after all of them stopped.
      await go("#/");
      await phase(name, plan.seconds);
    } else if (name === "idle") {
      await go("#/devices");
      await click("[role=tab]", "Syslog");
      await phase("idle", plan.seconds);
    } else if (name === "listening" || name === "syslog flood") {
      await go("#/devices");
      await click("[role=tab]", "Syslog");
      await fill(
        "Listen port",
        String(name === "listening" ? plan.syslogPort : plan.floodPort),
      );
      await click("button", "Start receiver");
      if (!(await until(() => shows("Listening on UDP"), 15000)))
        problem(`${name}: the receiver did not start`);
      // How late the newest message shows: at each change of the list, the
      // age of its new top row, and the age the top row before it had
      // reached, the most the view lagged (the sender writes when it sent each).
      const lags = [];
      const stale = [];
      let shownSent = 0;
      const seen = new MutationObserver(() => {
        const top = document.querySelector("ul[aria-label] > li")?.textContent;
        const sent = Number(/sent (\d+) event/.exec(top ?? "")?.[1] ?? 0);
        if (sent === 0 || sent === shownSent) return;
        if (shownSent > 0) stale.push(Date.now() - shownSent);
        lags.push(Date.now() - sent);
        shownSent = sent;
      });
      // Rows drawn in place change their text rather than their elements.
      if (name === "syslog flood")
        seen.observe(document.querySelector("main") ?? document.body, {
          subtree: true,
          childList: true,
          characterData: true,
        });
      await streamPhase(name, plan.seconds);
      seen.disconnect();
      if (lags.length > 0) {
        lags.sort((a, b) => a - b);
        out.newestLagMs = {
          changes: lags.length,
          median: lags[Math.floor(lags.length / 2)],
          p95: lags[Math.floor(lags.length * 0.95)],
          max: lags[lags.length - 1],
          staleMax: Math.max(...stale),
          staleP95: stale.sort((a, b) => a - b)[
            Math.floor(stale.length * 0.95)
          ],
        };
      }
      out[name === "listening" ? "listeningRows" : "floodRows"] =
        document.querySelectorAll("ul[aria-label] > li").length;
      await click("button", "Stop");
    } else if (name === "tracing") {
      await startTrace(name);
      const first = roundShown();
      await streamPhase("tracing", plan.seconds);
      out.traceRounds = roundShown() - first;
      await click("button", "Stop");
    } else if (name === "hidden trace") {
      // Hidden, the page handles no trace updates; shown, it has the latest at once.
      await startTrace(name);
      await until(() => roundShown() > 0, 15000);
      await windowTo("hide");
      if (!(await until(() => document.hidden, 10000)))
        problem("hidden trace: the page was not hidden");
      // A batch already on its way when the window hid may still land.
      await wait(1500);
      const before = roundShown();
      await phase("hidden trace", plan.seconds);
      out.hiddenRoundsHandled = roundShown() - before;
      // Seen by the page's own drawing, not a timer a hidden page slows down.
      let observer;
      const caughtUp = new Promise((resolve) => {
        observer = new MutationObserver(() => {
          if (roundShown() > before + 1) resolve(Date.now());
        });
        observer.observe(document.body, {
          subtree: true,
          childList: true,
          characterData: true,
        });
      });
      let arrived = null;
      const off = window.__VEXTORIN__.listen("mtr://update", () => {
        arrived ??= Date.now();
      });
      const shown = Date.now();
      await windowTo("show");
      const at = await Promise.race([caughtUp, wait(10000).then(() => null)]);
      observer.disconnect();
      off();
      out.hiddenEventsAfterMs = arrived === null ? null : arrived - shown;
      out.hiddenRoundsCaughtUp = roundShown() - before;
      out.hiddenShownMs = at === null ? null : at - shown;
      if (at === null)
        out.seenAfterShow = {
          hidden: document.hidden,
          text: document.body.innerText.slice(600, 900),
        };
      await click("button", "Stop");
    } else if (name === "ping") {
      await go("#/diagnostics");
      await click("[role=tab]", "Ping");
      await fill("Target Host or IP", plan.target);
      await fill("Count", "");
      await click("button", "Start Ping");
      // The program prints its first 5,000 lines at once, then one a second.
      if (!(await until(() => shows("icmp_seq=4999 "), 90000)))
        problem("ping: the first 5,000 lines did not come");
      await phase("ping", plan.seconds);
      await click("button", "Stop Ping");
    } else if (name === "flood elsewhere") {
      // Syslog at 1,000 a second while another page shows; back on the
      // Syslog tab, the newest messages show at once.
      await startSyslog(plan.floodPort);
      await go("#/path");
      await phase(name, plan.seconds);
      let newest = 0;
      const off = window.__VEXTORIN__.listen("syslog://message", (e) => {
        newest = Math.max(newest, eventNumber(e.payload?.message));
      });
      await until(() => newest > 0, 5000);
      off();
      const back = Date.now();
      await go("#/devices", 0);
      await click("[role=tab]", "Syslog");
      const fresh = await until(() => topEvent() >= newest, 10000);
      out.returnShownMs = fresh ? Date.now() - back : null;
      out.returnTopBehind = Math.max(0, newest - topEvent());
      await click("button", "Stop");
    } else if (name === "streams over time") {
      // Every stream at once, left running: syslog at 1,000 a second, TFTP
      // transfers, a ping and a trace; the user looks at one page after
      // another, a minute each.
      await startSyslog(plan.floodPort);
      if (plan.tftpPort) await startTftp();
      await startPing();
      await startTrace(name);
      const pages = ["#/path", "#/diagnostics", "#/devices", "#/"];
      const start = Date.now();
      for (let m = 1; m <= plan.longMinutes; m++) {
        await go(pages[m % pages.length]);
        await wait(59500);
        out.phases.push({
          name: `streams ${m} min`,
          start: Date.now() - 5000,
          end: Date.now(),
        });
      }
      out.phases.push({ name, start, end: Date.now() });
      await go("#/path");
      await click("button", "Stop");
      await go("#/diagnostics");
      await click("[role=tab]", "Ping");
      await click("button", "Stop Ping");
      await go("#/devices");
      await click("[role=tab]", "Syslog");
      await click("button", "Stop");
      if (plan.tftpPort) {
        await click("[role=tab]", "TFTP Server");
        await click("button", "Stop");
      }
    } else if (name === "home settled") {
      // Memory given back: the first page, some minutes after every stream stopped.
      await go("#/");
      await wait((plan.settleMinutes ?? 5) * 60000);
      await phase(name, plan.seconds);
    } else if (name === "trace over time") {
      // A trace on the path page, a ping and a syslog receiver taking 10
      // messages a second beside it, left running; the page is looked at
      // now and then as a user would.
      if (plan.tricklePort) {
        await go("#/devices");
        await click("[role=tab]", "Syslog");
        await fill("Listen port", String(plan.tricklePort));
        await click("button", "Start receiver");
      }
      await go("#/diagnostics");
      await click("[role=tab]", "Ping");
      await fill("Target Host or IP", plan.target);
      await fill("Count", "");
      await click("button", "Start Ping");
      await go("#/path");
      await fill("Target host or IP", plan.target);
      await click("button", "Start");
      const start = Date.now();
      for (let m = 1; m <= plan.longMinutes; m++) {
        await wait(60000);
        out.phases.push({
          name: `trace ${m} min`,
          start: Date.now() - 5000,
          end: Date.now(),
        });
      }
      out.phases.push({ name: "trace over time", start, end: Date.now() });
      await click("button", "Stop");
      await go("#/diagnostics");
      await click("button", "Stop Ping");
      if (plan.tricklePort) {
        await go("#/devices");
        await click("[role=tab]", "Syslog");
        await click("button", "Stop");
      }
    }
  }
};
// The page answers within the plan's time, with what it got through.
await Promise.race([
  run(),
  wait((plan.deadline ?? 150) * 1000).then(() => problem("deadline")),
]);
return out;
