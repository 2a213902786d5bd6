// The browser bridge served by the test host, run against a fake network whose
// calls arrive after random delays (as on parallel connections): one pane's
// keystrokes must still reach the back end in the order typed.
// Usage: node bridge_order.mjs <bridge.js>
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const arrived = new Map(); // paneId -> text in arrival order
const inFlight = new Map(); // paneId -> calls started and not answered
let crossPaneOverlap = false;

async function fakeFetch(_url, init) {
  const { cmd, args } = JSON.parse(init.body);
  const pane = args.paneId;
  inFlight.set(pane, (inFlight.get(pane) ?? 0) + 1);
  if ([...inFlight.entries()].filter(([, n]) => n > 0).length > 1) crossPaneOverlap = true;
  await new Promise((r) => setTimeout(r, Math.random() * 15));
  arrived.set(pane, (arrived.get(pane) ?? "") + args.data);
  inFlight.set(pane, inFlight.get(pane) - 1);
  const answer = args.data === "!" ? { err: "Session is no longer accepting input" } : { ok: null };
  return { ok: true, status: 200, json: async () => answer, cmd };
}

const window = {};
const context = vm.createContext({
  window,
  location: { protocol: "file:" },
  sessionStorage: { getItem: () => "token" },
  fetch: fakeFetch,
  console,
  setTimeout,
  Promise,
  Map,
  JSON,
  Object,
  String,
});
vm.runInContext(readFileSync(process.argv[2], "utf8"), context);
const bridge = context.window.__VEXTORIN__;
assert.ok(bridge, "the bridge did not install itself");

const typed = "echo hi; ls -l\r";
const calls = [];
for (const ch of typed) {
  calls.push(bridge.invoke("terminal_write", { paneId: "a", data: ch }));
  calls.push(bridge.invoke("terminal_write", { paneId: "b", data: ch.toUpperCase() }));
}
// A refused keystroke rejects its own call and holds up nothing after it.
const refused = bridge.invoke("terminal_write", { paneId: "a", data: "!" }).then(() => "answered", String);
const after = bridge.invoke("terminal_write", { paneId: "a", data: "x" });
await Promise.all(calls);
assert.equal(await refused, "Session is no longer accepting input");
await after;

assert.equal(arrived.get("a"), typed + "!x");
assert.equal(arrived.get("b"), typed.toUpperCase());
assert.ok(crossPaneOverlap, "two panes' input should not wait for each other");
console.log("bridge order ok");
