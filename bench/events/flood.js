// Runs in the window's page: starts the syslog receiver on PORT, counts what
// arrives and what the window reports as dropped, and returns once the flood
// has been quiet for a few seconds.
const PORT = 5514;
const out = { received: 0, dropped: 0, batches: 0 };
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const B = window.__VEXTORIN__;
let last = Date.now();
B.listen("syslog://message", () => { out.received++; last = Date.now(); });
B.listen("window://events-dropped", (counts) => {
  out.batches++;
  out.dropped += counts["syslog://message"] || 0;
  last = Date.now();
});
try { out.port = await B.invoke("syslog_start", { port: PORT }); } catch (e) { out.startError = String(e); return out; }
// Up to 120 s for the flood; done after 5 s without an event once one came.
const begin = Date.now();
while (Date.now() - begin < 120000) {
  await wait(500);
  if (out.received > 0 && Date.now() - last > 5000) break;
}
try { await B.invoke("syslog_stop", {}); } catch (e) { out.stopError = String(e); }
return out;
