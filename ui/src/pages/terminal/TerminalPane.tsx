import i18next from "i18next";
import { useEffect, useRef } from "react";
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import "@xterm/xterm/css/xterm.css";
import { errorText, isDesktopShell } from "../../lib/bridge";
import { isTabKey } from "../../kit/keys";
import { terminalResize } from "../../features/terminal/commands";
import {
  onTerminalClosed,
  onTerminalConnected,
  onTerminalData,
  onTerminalError,
  onTerminalHostKey,
  type SessionId,
} from "../../features/terminal/events";
import { withoutTerminalAnswers } from "../../features/terminal/answers";
import { deliverInput } from "../../features/terminal/input";
import { PaneStore, epochLastStarted, type PaneId } from "../../features/terminal/panes";
import { reattachSession, unseenPart } from "../../features/terminal/protocol";
import { registerPaneFocus } from "./paneFocus";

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

function isTab(e: KeyboardEvent) {
  return isTabKey(e) && !e.ctrlKey && !e.altKey && !e.metaKey;
}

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
    const store = PaneStore.getState;
    // Only the active pane takes the keyboard: a pane that mounts beside it must not take the keys away.
    // Keys typed before the view was there come in as typed keys once it is.
    let typeEarly: (data: string) => void = () => undefined;
    const dropFocus = registerPaneFocus(
      paneId,
      () => term.focus(),
      (data) => typeEarly(data),
    );
    if (store().activePaneId === paneId) term.focus();

    if (!isDesktopShell()) {
      term.write(`\x1b[90m${i18next.t("terminal.texts.desktopOnly")}\x1b[0m\r\n`);
      return () => {
        dropFocus();
        term.dispose();
      };
    }

    let closed = false;
    // While the kept output is drawn again, the terminal answers the queries in it (device attributes,
    // cursor position, colours, modes); those answers were given long ago and must not reach the session.
    // Keys typed meanwhile are held and sent once it is drawn, in order.
    let replaying = false;
    let heldKeys = "";
    // The session this view shows, once known (undefined until then); events of another one, an earlier
    // session of the same pane, are not this view's.
    let session: SessionId | undefined = undefined;
    // Where the view stands in the session's output; live output waits in `held` until the session is
    // known and its kept output has been written.
    let shownUpTo = 0;
    const held: Array<() => void> = [];
    const unlisten: Array<() => void> = [];
    // One decoder for the kept output and the live one, so a character split at the seam shows whole.
    const decoder = new TextDecoder("utf-8");

    const ours = (from: SessionId) => from === null || session === null || session === undefined || from === session;
    // Runs `handle` for an event of this view's session, in arrival order.
    const whenOurs = (from: SessionId, handle: () => void) => {
      if (session === undefined) held.push(() => ours(from) && handle());
      else if (ours(from)) handle();
    };

    const show = (bytes: Uint8Array, offset: number | null) => {
      const part = unseenPart(bytes, offset, shownUpTo);
      if (offset !== null) shownUpTo = Math.max(shownUpTo, offset + bytes.length);
      if (!part.length) return;
      const text = decoder.decode(part, { stream: true });
      term.write(text);
      store().appendLog(paneId, text);
    };
    const startShowing = (known: SessionId, position: number) => {
      session = known;
      shownUpTo = position;
      for (const handle of held.splice(0)) handle();
    };

    const resize = () => {
      // a pane hidden behind a maximised one keeps its size
      if (closed || el.offsetWidth === 0) return;
      safeFit();
      terminalResize({ paneId, cols: term.cols, rows: term.rows }).catch((e) => console.warn("terminal resize:", errorText(e)));
    };

    const subscribe = async () => {
      const subs = await Promise.all([
        onTerminalData(paneId, (bytes, offset, from) => whenOurs(from, () => show(bytes, offset))),
        onTerminalConnected(paneId, (from) =>
          whenOurs(from, () => {
            store().setConnected(paneId, true);
            // sizes sent while the session was still connecting may not have reached it
            resize();
          }),
        ),
        onTerminalClosed(paneId, (reason, from) => whenOurs(from, () => store().setEnded(paneId, reason))),
        onTerminalError(paneId, (raw, from) => whenOurs(from, () => store().setSessionError(paneId, errorText(raw)))),
        onTerminalHostKey(paneId, (notice) => {
          store().addHostKeyNotice(paneId, notice);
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

    const sendHeldKeys = () => {
      replaying = false;
      const keys = heldKeys;
      heldKeys = "";
      if (keys && !closed) deliverInput(paneId, keys);
    };

    // A session this view's pane already started is taken up, running or ended, and never started again
    // by itself: only the user starts a new one.
    const attachOrStart = async () => {
      const pane = store().panes[paneId];
      // a serial session is known by its device path
      const target = pane.serial?.path ?? pane.connectionId;
      if (target && pane.reconnectEpoch === epochLastStarted(paneId)) {
        replaying = true;
        const kept = await reattachSession(paneId, target);
        if (closed) return;
        const text = kept?.kept.length ? decoder.decode(kept.kept, { stream: true }) : "";
        if (text) term.write(text, sendHeldKeys);
        else sendHeldKeys();
        startShowing(kept?.session ?? null, kept?.end ?? 0);
        if (kept?.alive) store().setConnected(paneId, true);
        else store().setEnded(paneId, kept?.ended ?? store().panes[paneId].ended ?? "user");
        return;
      }
      if (closed) return;
      startShowing(await store().startSession(paneId), 0);
    };

    void subscribe().catch((e) => store().setSessionError(paneId, errorText(e)));
    const typed = (data: string) => {
      const pane = store().panes[paneId];
      if (pane.ended) {
        // the pane says Enter connects again
        if (data.includes("\r")) store().reconnect(paneId);
        return;
      }
      if (replaying) {
        heldKeys += withoutTerminalAnswers(data);
        return;
      }
      deliverInput(paneId, data);
    };
    typeEarly = typed;
    const input = term.onData(typed);
    // An ended session takes only Enter (it connects again): Tab and Shift-Tab leave it, as anywhere on the page.
    term.attachCustomKeyEventHandler((e) => !(isTab(e) && store().panes[paneId].ended));
    const first = setTimeout(resize, 60);
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(resize) : null;
    observer?.observe(el);
    // The window's right-click menu on a terminal selects all of the terminal it was opened on.
    let menuHere = false;
    const onMenu = (e: MouseEvent) => (menuHere = e.target instanceof Node && el.contains(e.target));
    const selectAll = () => menuHere && term.selectAll();
    document.addEventListener("contextmenu", onMenu, true);
    document.addEventListener("vx-terminal-select-all", selectAll);

    return () => {
      closed = true;
      clearTimeout(first);
      document.removeEventListener("contextmenu", onMenu, true);
      document.removeEventListener("vx-terminal-select-all", selectAll);
      observer?.disconnect();
      input.dispose();
      unlisten.forEach((f) => f());
      dropFocus();
      term.dispose();
    };
  }, [paneId]);

  return <div ref={box} className="h-full w-full overflow-hidden bg-[#0b1020] p-1" data-testid={`terminal-${paneId}`} />;
}
