// Runs inside the window's page (as an async function body) and returns
// what it saw as one object. Uses only the page bridge, like the front end.
const out = { bridge: typeof window.__VEXTORIN__, origin: location.origin };
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
// Polls `pred` until it holds or `ms` have passed.
const until = async (pred, ms) => {
  for (let t = 0; t < ms && !pred(); t += 50) await wait(50);
};
// Listening before anything else: the second launch comes a second after
// the load, and on a busy machine that can be before the wait below ends.
const links = [];
window.__VEXTORIN__.listen("deep-link://new-url", (p) => links.push(p));
// What the page itself did under the policy while it loaded: once the front
// end is drawn, one inline script of ours is refused; its report comes after
// any the page caused before it, so the list up to it is the page's.
await until(() => document.querySelector("nav, main, [role=dialog]"), 15000);
const seen = window.__vxViolations || [];
const before = seen.length;
const marker = document.createElement("script");
marker.textContent = "window.__markerRan = true;";
document.head.appendChild(marker);
await until(() => seen.slice(before).some((v) => v.startsWith("script-src")), 15000);
const mine = seen.findIndex((v, i) => i >= before && v.startsWith("script-src"));
out.pageViolations = mine < 0 ? ["the page's own inline script report never came"] : seen.filter((_, i) => i !== mine);
out.title = document.title;
out.inner = [window.innerWidth, window.innerHeight];
try { out.shellSize = await window.__VEXTORIN__.invoke("shell:window:inner_size", {}); } catch (e) { out.shellSizeError = String(e); }
const violations = [];
document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));

// One command round trip, and an argument error coming back as text.
try { out.npcap = await window.__VEXTORIN__.invoke("is_npcap_available", {}); } catch (e) { out.npcapError = String(e); }
try { out.interfaces = await window.__VEXTORIN__.invoke("list_interfaces", {}); } catch (e) { out.interfacesError = String(e); }
try { await window.__VEXTORIN__.invoke("ping_check", {}); } catch (e) { out.argError = e; }
try { out.copied = await window.__VEXTORIN__.invoke("copy_text", { text: "10.0.0.1" }); } catch (e) { out.copyError = String(e); }
try { await window.__VEXTORIN__.invoke("shell:fs:write_file", { path: "/tmp/vx-smoke-never", data: [1] }); } catch (e) { out.writeError = e; }
try { await window.__VEXTORIN__.invoke("shell:opener:open_url", { url: "file:///etc/passwd" }); } catch (e) { out.openError = e; }
try { await window.__VEXTORIN__.invoke("shell:clipboard:write_text", { text: "x" }); } catch (e) { out.aclError = e; }

// One event: a ping to loopback streams its lines.
const lines = [];
const stop = window.__VEXTORIN__.listen("ping://data", (p) => lines.push(p));
try { await window.__VEXTORIN__.invoke("start_ping", { options: { host: "127.0.0.1", count: 1 } }); } catch (e) { out.pingError = String(e); }
await until(() => lines.length > 0, 30000);
stop();
out.pingLines = lines.length;

// The policy refuses an inline script and a connection to a foreign origin.
window.__inlineRan = false;
const s = document.createElement("script");
s.textContent = "window.__inlineRan = true;";
document.head.appendChild(s);
out.inlineRan = window.__inlineRan;
try { await fetch("http://127.0.0.1:9/"); out.fetchBlocked = false; } catch (e) { out.fetchBlocked = true; }
await until(() => violations.includes("connect-src") && violations.some((v) => v.startsWith("script-src")), 30000);
out.violations = violations;

// A second launch hands its URL to this instance.
await until(() => links.length > 0, 15000);
out.deepLinks = links;

// The window stays on the asset scheme: other navigations are refused.
// A round trip to the window after each one: its policy decision was made
// before the window read the later message (a navigation would have ended
// this script instead).
for (const target of ["file:///etc/passwd", "http://127.0.0.1:9/", "data:text/html,<p>x</p>"]) {
  location.assign(target);
  try { await window.__VEXTORIN__.invoke("shell:window:inner_size", {}); } catch (e) { out.navRoundTripError = String(e); }
}
out.stayed = location.href.startsWith("vextorin://app/");

// The dark theme reaches native controls: the advanced shell's interface
// selector is drawn by the toolkit, and the screenshot shows its colours.
const byText = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
for (const b of document.querySelectorAll("[role=dialog] button")) if (/close|cancel/i.test(b.textContent + b.title + b.ariaLabel)) b.click();
byText("Advanced")?.click();
const selectorQuery = "select[aria-label='Active network interface']";
await until(() => document.querySelector(selectorQuery), 10000);
if (!document.documentElement.classList.contains("dark")) document.querySelector("button[aria-label='Toggle theme']")?.click();
await until(() => getComputedStyle(document.documentElement).colorScheme === "dark", 10000);
// Two frames: the toolkit-drawn control is painted in the new colours.
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const select = document.querySelector(selectorQuery);
out.colorScheme = getComputedStyle(document.documentElement).colorScheme;
if (select) {
  const r = select.getBoundingClientRect();
  out.selectRect = [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];
  out.selectColors = [getComputedStyle(select).color, getComputedStyle(select).backgroundColor];
}
out.devicePixelRatio = window.devicePixelRatio;

// A serial session left connected (smokeTty is set by the test): quitting and
// closing the window then ask first, which the window's hook records.
const connected = [];
const stopConnected = window.__VEXTORIN__.listen("terminal://connected", (p) => connected.push(p));
try { await window.__VEXTORIN__.invoke("terminal_connect_serial", { paneId: "smoke", path: smokeTty, baud: 9600 }); } catch (e) { out.serialError = String(e); }
await until(() => connected.length > 0, 10000);
stopConnected();
out.serialConnected = connected.length;

// The page's language reaches the window's own texts: the hook notes the menu
// bar and the close question, both in Chinese from here on.
const picker = document.querySelector("select[aria-label='Select language']");
if (picker) {
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(picker, "zh");
  picker.dispatchEvent(new Event("change", { bubbles: true }));
}
out.languagePicked = Boolean(picker);
await wait(300);

// A save left open for the window's hook, which notes its dialog's title and folder and cancels it.
window.__vxSave = window.__VEXTORIN__.invoke("save_text_file", { filename: "smoke.md", contents: "x", title: "Save Smoke Report" });
return out;
