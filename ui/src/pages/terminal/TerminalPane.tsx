import i18next from "i18next";
import { useEffect, useRef } from "react";
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import "@xterm/xterm/css/xterm.css";
import { errorText, isDesktopShell, listenEvent } from "../../lib/bridge";
import { terminalResize, terminalStatus } from "../../features/terminal/commands";
import { hostKeyLines } from "../../features/terminal/hostKey";
import { deliverInput } from "../../features/terminal/input";
import { PaneStore, epochLastStarted, type PaneId } from "../../features/terminal/panes";

const THEME = {
  background: "#0b1020",
  foreground: "#e5e7f0",
  cursor: "#9b87ff",
  cursorAccent: "#0b1020",
  selectionBackground: "#7458fd66",
  black: "#0b1020",
  red: "#ff6b6b",
  green: "#4ade80",
  yellow: "#fbbf24",
  blue: "#7458fd",
  magenta: "#c084fc",
  cyan: "#38bdf8",
  white: "#e5e7f0",
  brightBlack: "#5b6178",
  brightRed: "#ff8787",
  brightGreen: "#86efac",
  brightYellow: "#fde047",
  brightBlue: "#a78bfa",
  brightMagenta: "#d8b4fe",
  brightCyan: "#7dd3fc",
  brightWhite: "#ffffff",
};

export function decodeBase64(text: string): Uint8Array {
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

interface PanePayload {
  paneId?: string;
  data?: string;
  message?: string;
  host?: string;
  status?: string;
  expected?: string;
  got?: string;
}

export function TerminalPane({ paneId }: { paneId: PaneId }) {
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const term = new Terminal({
      fontFamily: "'JetBrains Mono', ui-monospace, monospace",
      fontSize: 13,
      lineHeight: 1.2,
      cursorBlink: true,
      scrollback: 5000,
      theme: THEME,
    });
    const fit = new FitAddon();
    term.loadAddon(fit);
    term.open(el);
    const safeFit = () => {
      try {
        fit.fit();
      } catch {
        // not laid out yet
      }
    };
    safeFit();
    term.focus();

    if (!isDesktopShell()) {
      term.write(`\x1b[90m${i18next.t("terminal.texts.desktopOnly")}\x1b[0m\r\n`);
      return () => term.dispose();
    }

    let closed = false;
    const unlisten: Array<() => void> = [];
    const decoder = new TextDecoder("utf-8");
    const store = PaneStore.getState;
    const mine = (p: PanePayload | null): p is PanePayload => p?.paneId === paneId;

    const resize = () => {
      // a pane hidden behind a maximised one keeps its size
      if (closed || el.offsetWidth === 0) return;
      safeFit();
      terminalResize({ paneId, cols: term.cols, rows: term.rows }).catch((e) => console.warn("terminal resize:", errorText(e)));
    };

    const subscribe = async () => {
      const subs = await Promise.all([
        listenEvent<PanePayload>("terminal://data", ({ payload }) => {
          if (!mine(payload) || typeof payload.data !== "string") return;
          const text = decoder.decode(decodeBase64(payload.data), { stream: true });
          term.write(text);
          store().appendLog(paneId, text);
        }),
        listenEvent<PanePayload>("terminal://connected", ({ payload }) => {
          if (!mine(payload)) return;
          store().setConnected(paneId, true);
          // sizes sent while the session was still connecting may not have reached it
          resize();
        }),
        listenEvent<PanePayload>("terminal://closed", ({ payload }) => {
          if (!mine(payload)) return;
          term.write(`\r\n\x1b[90m— ${i18next.t("terminal.texts.sessionClosed")} —\x1b[0m\r\n`);
          store().setConnected(paneId, false);
        }),
        listenEvent<PanePayload>("terminal://error", ({ payload }) => {
          if (!mine(payload)) return;
          const message = errorText(payload.message ?? "");
          term.write(`\r\n\x1b[31m${message}\x1b[0m\r\n`);
          store().setSessionError(paneId, message);
        }),
        listenEvent<PanePayload>("terminal://hostkey", ({ payload }) => {
          if (!mine(payload)) return;
          for (const line of hostKeyLines(payload, (key, values) => i18next.t(key, values))) term.write(`${line}\r\n`);
          if (payload.status === "changed" && payload.host && payload.expected && payload.got)
            store().setHostKeyChange(paneId, { host: payload.host, expected: payload.expected, got: payload.got });
        }),
      ]);
      if (closed) {
        subs.forEach((f) => f());
        return;
      }
      unlisten.push(...subs);
      await attachOrStart();
    };

    const attachOrStart = async () => {
      const pane = store().panes[paneId];
      if (pane.connectionId && !pane.serial && pane.reconnectEpoch === epochLastStarted(paneId)) {
        try {
          const st = await terminalStatus({ paneId });
          if (closed) return;
          if (st.alive && st.connectionId === pane.connectionId) {
            if (st.buffer) term.write(decodeBase64(st.buffer));
            store().setConnected(paneId, true);
            return;
          }
        } catch {
          // fall through to a new session
        }
      }
      if (!closed) await store().startSession(paneId);
    };

    void subscribe().catch((e) => store().setSessionError(paneId, errorText(e)));
    const input = term.onData((data) => deliverInput(paneId, data));
    const first = setTimeout(resize, 60);
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(resize) : null;
    observer?.observe(el);

    return () => {
      closed = true;
      clearTimeout(first);
      observer?.disconnect();
      input.dispose();
      unlisten.forEach((f) => f());
      term.dispose();
    };
  }, [paneId]);

  return <div ref={box} className="h-full w-full overflow-hidden bg-[#0b1020] p-1" data-testid={`terminal-${paneId}`} />;
}
