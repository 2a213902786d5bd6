import i18next from "i18next";
import { useEffect, useRef } from "react";
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import "@xterm/xterm/css/xterm.css";
import { errorText, isDesktopShell } from "../../lib/bridge";
import { terminalResize } from "../../features/terminal/commands";
import { onTerminalClosed, onTerminalConnected, onTerminalData, onTerminalError, onTerminalHostKey } from "../../features/terminal/events";
import { hostKeyLines } from "../../features/terminal/hostKey";
import { deliverInput } from "../../features/terminal/input";
import { PaneStore, epochLastStarted, type PaneId } from "../../features/terminal/panes";
import { reattachSession } from "../../features/terminal/protocol";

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

// Hindi and Chinese in a session or a banner: the system's CJK faces and the bundled Devanagari
// face come after the generic monospace one, so the cell size is still measured on a monospaced
// face while the page's own face is loading.
const TERMINAL_FONTS =
  "'JetBrains Mono', ui-monospace, monospace, 'Noto Sans CJK SC', 'WenQuanYi Micro Hei', 'Poppins', 'Lohit Devanagari'";

export function TerminalPane({ paneId }: { paneId: PaneId }) {
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const term = new Terminal({
      fontFamily: TERMINAL_FONTS,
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
    // While the kept output is parsed again, the terminal answers the queries in it (device attributes,
    // cursor position, colours, modes); those answers were given long ago and must not reach the session.
    let replaying = false;
    const unlisten: Array<() => void> = [];
    const decoder = new TextDecoder("utf-8");
    const store = PaneStore.getState;

    const resize = () => {
      // a pane hidden behind a maximised one keeps its size
      if (closed || el.offsetWidth === 0) return;
      safeFit();
      terminalResize({ paneId, cols: term.cols, rows: term.rows }).catch((e) => console.warn("terminal resize:", errorText(e)));
    };

    const subscribe = async () => {
      const subs = await Promise.all([
        onTerminalData(paneId, (bytes) => {
          const text = decoder.decode(bytes, { stream: true });
          term.write(text);
          store().appendLog(paneId, text);
        }),
        onTerminalConnected(paneId, () => {
          store().setConnected(paneId, true);
          // sizes sent while the session was still connecting may not have reached it
          resize();
        }),
        onTerminalClosed(paneId, () => {
          term.write(`\r\n\x1b[90m— ${i18next.t("terminal.texts.sessionClosed")} —\x1b[0m\r\n`);
          store().setConnected(paneId, false);
        }),
        onTerminalError(paneId, (raw) => {
          const message = errorText(raw);
          term.write(`\r\n\x1b[31m${message}\x1b[0m\r\n`);
          store().setSessionError(paneId, message);
        }),
        onTerminalHostKey(paneId, (notice) => {
          for (const line of hostKeyLines(notice, (key, values) => i18next.t(key, values))) term.write(`${line}\r\n`);
          if (notice.status === "changed" && notice.host && notice.expected && notice.got)
            store().setHostKeyChange(paneId, { host: notice.host, expected: notice.expected, got: notice.got });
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
      // a serial session is known by its device path
      const target = pane.serial?.path ?? pane.connectionId;
      if (target && pane.reconnectEpoch === epochLastStarted(paneId)) {
        const kept = await reattachSession(paneId, target);
        if (closed) return;
        if (kept) {
          if (kept.length) {
            replaying = true;
            term.write(kept, () => {
              replaying = false;
            });
          }
          store().setConnected(paneId, true);
          return;
        }
      }
      if (!closed) await store().startSession(paneId);
    };

    void subscribe().catch((e) => store().setSessionError(paneId, errorText(e)));
    const input = term.onData((data) => {
      if (!replaying) deliverInput(paneId, data);
    });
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
