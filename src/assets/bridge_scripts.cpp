/*
 * Builds the JavaScript that gives a page its bridge object, in one form for the window and one
 * for browsers. Both forms share the listener registry and the frozen object, and differ only in
 * the transport text spliced between them. Calls from the page go through invoke to the
 * transport's send. Events come in through emit, emitBatch or the browser's event stream, and
 * reach the callbacks through hand.
 */
#include "assets/bridge_scripts.hpp"

namespace vx::assets {

namespace {

// listen/emit, shared by both forms; `transport` defines invoke (and may
// define a `ready` promise that the first call awaits).
std::string with_transport(const char* transport) {
  // The pieces join into one function, so the transport text sits after hand and before bridge: it
  // may call hand and must define send, which invoke uses. A second injection returns at once and
  // keeps the listeners already registered. hand walks a copy of the set, so a callback can add or
  // drop listeners during delivery. emit parses its JSON only if the event has listeners, and text
  // that does not parse is dropped.
  return std::string(R"JS((() => {
  "use strict";
  if (window.__VEXTORIN__) return;
  const listeners = new Map();
  // One payload to every listener of its event, a throwing listener alone.
  const hand = (event, payload) => {
    const set = listeners.get(String(event));
    if (!set) return;
    for (const entry of Array.from(set)) {
      try { entry.cb(payload); } catch (e) { console.error(e); }
    }
  };
)JS") + transport +
         R"JS(
  const bridge = {
    invoke(cmd, args) {
      return send(String(cmd), args === undefined || args === null ? {} : args);
    },
    listen(event, cb) {
      const name = String(event);
      let set = listeners.get(name);
      if (!set) listeners.set(name, (set = new Set()));
      const entry = { cb };
      set.add(entry);
      return () => { set.delete(entry); };
    },
    emit(event, payloadJson) {
      if (!listeners.get(String(event))?.size) return;
      let payload;
      try { payload = JSON.parse(payloadJson); } catch (e) { return; }
      hand(event, payload);
    },
    // The window's batch: JSON text of [name, payload, name, payload, ...].
    emitBatch(batchJson) {
      let a;
      try { a = JSON.parse(batchJson); } catch (e) { return; }
      for (let i = 0; i + 1 < a.length; i += 2) hand(a[i], a[i + 1]);
    },
  };
  Object.defineProperty(window, "__VEXTORIN__", { value: Object.freeze(bridge), writable: false, configurable: false });
})();
)JS";
}

}  // namespace

const std::string& window_bridge_script() {
  // A reply with its own err property becomes a rejection carrying that text; other replies
  // resolve to their ok value.
  static const std::string s = with_transport(R"JS(
  const handler = window.webkit.messageHandlers.vextorin;
  const send = (cmd, args) =>
    handler.postMessage({ cmd, args }).then((reply) => {
      if (reply && Object.prototype.hasOwnProperty.call(reply, "err")) throw String(reply.err);
      return reply ? reply.ok : null;
    });
)JS");
  return s;
}

const std::string& browser_bridge_script() {
  // For terminal_write, inputTail holds each pane's last call and the next one is chained behind
  // it. The stored tail swallows errors, so a failed write rejects for its caller but does not
  // block the writes after it. An entry is deleted only while it is still the newest, or a later
  // write would lose its place in the queue. ready also resolves after 3000 ms, so calls go out
  // even if the event stream never opens.
  static const std::string s = with_transport(R"JS(
  let token = "";
  try { token = sessionStorage.getItem("vextorin-webhost-token") || ""; } catch (e) {}
  // Only a page of the test host has an event stream (not about:blank).
  let source = null;
  if (location.protocol === "http:") {
    try { source = new EventSource("/__vx/events?token=" + encodeURIComponent(token)); } catch (e) { source = null; }
  }
  // Calls wait for the event stream, so no event of a call is missed.
  const ready = new Promise((resolve) => {
    if (!source) return resolve();
    source.addEventListener("open", () => resolve(), { once: true });
    setTimeout(resolve, 3000);
  });
  if (source) {
    source.onmessage = (m) => {
      let msg;
      try { msg = JSON.parse(m.data); } catch (e) { return; }
      if (msg && typeof msg.event === "string") hand(msg.event, msg.payload);
    };
  }
  // Calls travel on parallel connections, so a pane's keystrokes could
  // overtake each other: each waits until the one before it is answered.
  const inputTail = new Map();
  const send = (cmd, args) => {
    if (cmd !== "terminal_write" || !args || typeof args.paneId !== "string") return sendNow(cmd, args);
    const pane = args.paneId;
    const call = (inputTail.get(pane) || Promise.resolve()).then(() => sendNow(cmd, args));
    const tail = call.catch(() => {});
    inputTail.set(pane, tail);
    tail.then(() => { if (inputTail.get(pane) === tail) inputTail.delete(pane); });
    return call;
  };
  const sendNow = async (cmd, args) => {
    await ready;
    let res;
    try {
      res = await fetch("/__vx/invoke", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Vextorin-Token": token },
        body: JSON.stringify({ cmd, args }),
      });
    } catch (e) {
      throw "The test host cannot be reached: " + String(e);
    }
    if (!res.ok) throw "The test host refused the call (HTTP " + res.status + ")";
    const answer = await res.json();
    if (Object.prototype.hasOwnProperty.call(answer, "err")) throw String(answer.err);
    return answer.ok;
  };
)JS");
  return s;
}

}  // namespace vx::assets
