// Runs inside the window's page: picks French, asks for a name that cannot
// resolve, and leaves a save dialog open for the window's hook to read.
const out = {};
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (pred, ms) => {
  for (let t = 0; t < ms && !pred(); t += 50) await wait(50);
};
await until(() => document.querySelector("select[aria-label='Select language']"), 15000);
const picker = document.querySelector("select[aria-label='Select language']");
if (picker) {
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(picker, "fr");
  picker.dispatchEvent(new Event("change", { bubbles: true }));
}
out.languagePicked = Boolean(picker);
await wait(300);
// Resolved on a worker thread: the libc text it brings back.
try {
  await window.__VEXTORIN__.invoke("tls_inspect", { host: "nothing.invalid", port: 443 });
} catch (e) {
  out.resolveError = String(e);
}
try {
  await window.__VEXTORIN__.invoke("port_scan", { target: "nothing.invalid", ports: [80], timeoutMs: 1000 });
} catch (e) {
  out.scanError = String(e);
}
window.__vxSave = window.__VEXTORIN__.invoke("save_text_file", { filename: "x.md", contents: "x", title: "Locale" });
return out;
