import { useEffect, useRef, useState } from "react";
import { Maximize2, Minimize2, RotateCcw, Unplug, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button, IconButton, isEnter, placeFocus, Select, StatusDot } from "../../kit";
import { HostKeyNotice } from "./HostKeyNotice";
import { SerialDialog } from "./SerialDialog";
import { TerminalPane } from "./TerminalPane";
import { focusPane } from "./paneFocus";
import { hostKeyLines } from "../../features/terminal/hostKey";
import { PANE_IDS, PaneStore, type HostKeyChange, type PaneId } from "../../features/terminal/panes";
import { VaultStore } from "../../features/terminal/vaultStore";

/** A device path or name cut in its middle when room is short, so both its start and its end stay in sight. */
function MiddleCut({ text, tail = 10 }: { text: string; tail?: number }) {
  if (text.length <= tail * 2) return <span className="truncate">{text}</span>;
  return (
    <span className="flex min-w-0">
      <span className="truncate">{text.slice(0, -tail)}</span>
      <span className="shrink-0">{text.slice(-tail)}</span>
    </span>
  );
}

// How much of a connection's name a pane's title never cuts: its end, where names of one family differ.
const titleEnd = (name: string) => Math.min(8, Math.floor(name.length / 2));

// A button whose label may run longer than a small pane is wide: it wraps instead of being cut.
const WRAPPING = "h-auto min-h-7 max-w-full py-1 text-center whitespace-normal";

// Below this size a refused host key's notice cannot show its fingerprints and actions whole.
const NOTICE_ROOM = { width: 460, height: 300 };
// Each refusal opens its pane once; a pane the user restores afterwards keeps the size chosen.
const opened = new WeakSet<HostKeyChange>();

export function PaneFrame({ paneId, hidden, canMaximize }: { paneId: PaneId; hidden?: boolean; canMaximize?: boolean }) {
  const { t } = useTranslation("common");
  const pane = PaneStore((s) => s.panes[paneId]);
  const active = PaneStore((s) => s.activePaneId === paneId);
  const mirroring = PaneStore((s) => s.mirrorInput);
  const connections = VaultStore((s) => s.connections);
  const maximized = PaneStore((s) => s.maximizedPaneId === paneId);
  const [serialOpen, setSerialOpen] = useState(false);
  const frame = useRef<HTMLElement>(null);
  const change = pane.hostKeyChange;
  // A refused key needs the user: in a pane too small for its notice the pane takes the layout's room.
  useEffect(() => {
    const el = frame.current;
    if (!change || opened.has(change) || !canMaximize || !el) return;
    opened.add(change);
    const r = el.getBoundingClientRect();
    if (r.width === 0) return; // behind a maximised pane: the pane the user chose keeps the room
    if (r.width < NOTICE_ROOM.width || r.height < NOTICE_ROOM.height) PaneStore.getState().setMaximizedPaneId(paneId);
  }, [change, canMaximize, paneId]);
  // Moving through the list with keys only picks; a session starts on Enter, a click on an option or the Connect button.
  const [choice, setChoice] = useState("");
  // How the last pick was made: a click on an option of the open list connects, keys only move.
  const picking = useRef<"pointer" | "keys" | null>(null);
  const chosen = connections.some((c) => c.id === choice) ? choice : "";
  const connectChosen = () => {
    if (!chosen) return;
    setChoice("");
    // chosen by keyboard: the pane takes the keys with the session it opens
    PaneStore.getState().setActivePaneId(paneId);
    PaneStore.getState().connect(paneId, chosen);
  };
  const conn = pane.connectionId ? connections.find((c) => c.id === pane.connectionId) : undefined;
  const target = pane.serial ? `serial-${pane.serial.path}-${pane.serial.baud}` : pane.connectionId;
  const label = pane.serial?.name ?? conn?.name;
  // A serial pane leads with the device's own name, the whole path in the tooltip; the path beside
  // the buttons gives way first when room is short.
  const device = pane.serial ? (pane.serial.path.split("/").pop() ?? pane.serial.path) : null;
  const peer = conn ? (conn.username ? `${conn.username}@${conn.host}` : conn.host) : "";

  return (
    <section
      ref={frame}
      aria-label={t("terminal.pane.label", { n: PANE_IDS.indexOf(paneId) + 1, id: paneId.toUpperCase() })}
      data-pane={paneId}
      onMouseDown={() => !active && PaneStore.getState().setActivePaneId(paneId)}
      // the pane drawn active is the one whose terminal has the keys, however they came there
      onFocus={(e) => !active && (e.target as HTMLElement).closest(".xterm") && PaneStore.getState().setActivePaneId(paneId)}
      // A click anywhere on the pane, its header included, gives its terminal the keys; a field keeps them.
      onClick={(e) => {
        if (!(e.target as HTMLElement).closest("select, input, textarea, [role=dialog]")) focusPane(paneId);
      }}
      hidden={hidden}
      className={`${hidden ? "hidden" : "flex"} min-h-0 min-w-0 flex-col overflow-hidden rounded-lg border ${active ? "border-primary" : "border-border"}`}
    >
      {/* One line at any width: the texts are cut short, the badges and buttons keep their size. */}
      <header className="flex min-w-0 flex-nowrap items-center gap-2 overflow-hidden border-b border-border bg-surface-container px-2 py-1 text-xs whitespace-nowrap">
        <StatusDot status={pane.connected ? "live" : pane.connecting ? "warning" : "idle"} pulse={pane.connecting} />
        {pane.serial && device ? (
          <span
            // room for the name's start and end; the buttons beside it keep theirs in a quad pane
            className="flex min-w-[4rem] font-mono font-semibold"
            title={`${pane.serial.path} @ ${pane.serial.baud}`}
            data-testid="serial-device"
          >
            <MiddleCut text={device} />
            {/* a flex item's leading space is not drawn unless kept */}
            <span className="shrink-0 whitespace-pre">{` @ ${pane.serial.baud}`}</span>
          </span>
        ) : (
          // Cut short in a small pane, a name keeps its end in sight: lab-tel1 and lab-tel2 stay apart.
          <span className="flex min-w-0 font-mono font-semibold" title={[label, peer].filter(Boolean).join(" · ")}>
            <span className="truncate whitespace-pre">
              {paneId.toUpperCase()}
              {label ? ` — ${label.slice(0, label.length - titleEnd(label))}` : ""}
            </span>
            {label && (
              <span className="shrink-0" data-testid="pane-title-end">
                {label.slice(label.length - titleEnd(label))}
              </span>
            )}
          </span>
        )}
        {pane.serial && (
          <Badge variant="info" className="shrink-0">
            {t("terminal.texts.serialBadge")}
          </Badge>
        )}
        {mirroring && pane.connected && (
          <Badge variant="warning" className="shrink-0 animate-pulse">
            {t("terminal.texts.mirroringBadge")}
          </Badge>
        )}
        {pane.serial ? (
          <span className="ml-auto flex min-w-0 shrink-[8] font-mono text-on-surface-variant" title={pane.serial.path}>
            <MiddleCut text={pane.serial.path} />
          </span>
        ) : (
          <span className="ml-auto min-w-0 shrink-[8] truncate font-mono text-on-surface-variant">
            {/* a narrow pane names its connection; the peer stays in the name's tooltip */}
            <span className="hidden @sm:inline">{peer}</span>
          </span>
        )}
        {canMaximize && (
          <IconButton
            label={t(maximized ? "terminal.room.restore" : "terminal.room.maximize")}
            aria-pressed={maximized}
            onClick={() => PaneStore.getState().setMaximizedPaneId(maximized ? null : paneId)}
          >
            {maximized ? <Minimize2 /> : <Maximize2 />}
          </IconButton>
        )}
        {target && !pane.ended && (
          <IconButton label={t("terminal.pane.disconnect")} onClick={() => void PaneStore.getState().disconnect(paneId)}>
            <Unplug />
          </IconButton>
        )}
      </header>
      {/* A refused host key leaves the session nothing to show: its notice takes the pane's room. */}
      <div className={target && pane.hostKeyChange ? "hidden" : "relative min-h-0 flex-1"}>
        {target ? (
          <>
            {/* A new choice of the same target opens a fresh session (reconnect after a close, device fixes). */}
            <TerminalPane key={`${paneId}:${target}:${pane.reconnectEpoch}`} paneId={paneId} />
            {pane.connecting && !pane.connected && !pane.ended && (
              // Said over the empty terminal until the session is up, wrapped to the pane's width.
              <div className="pointer-events-none absolute inset-0 flex items-center justify-center p-2">
                <p
                  role="status"
                  className="flex max-w-full items-center gap-2 rounded-md bg-surface-container/90 px-3 py-2 text-center text-xs text-on-surface [overflow-wrap:anywhere]"
                >
                  <StatusDot status="warning" />
                  <span className="min-w-0">{t("terminal.pane.connecting", { name: label ?? paneId.toUpperCase() })}</span>
                </p>
              </div>
            )}
          </>
        ) : (
          // Small quad panes keep every word whole: compact controls, the choice and its button wrap rather
          // than cut, and what does not fit scrolls from its top (centred only while it fits).
          <div className="flex h-full min-w-0 flex-col overflow-auto">
            {/* auto margins centre it while it fits and give way to scrolling from its top when it does not */}
            <div className="my-auto flex min-w-0 flex-col items-center gap-1 px-2 py-1.5 text-xs text-on-surface-variant">
              <span className="text-center">{t("terminal.pane.unconnected")}</span>
              <div className="flex w-full max-w-72 min-w-0 flex-wrap items-center justify-center gap-1">
                <Select
                  className="h-7 min-w-0 flex-1 basis-40 text-[13px]"
                  aria-label={t("terminal.pane.choose")}
                  value={chosen}
                  onPointerDown={() => (picking.current = "pointer")}
                  onChange={(e) => {
                    if (picking.current === "pointer" && e.target.value) {
                      picking.current = null;
                      setChoice("");
                      PaneStore.getState().connect(paneId, e.target.value);
                    } else setChoice(e.target.value);
                  }}
                  onKeyDown={(e) => {
                    picking.current = "keys";
                    if (isEnter(e) && chosen) {
                      e.preventDefault();
                      connectChosen();
                    }
                  }}
                >
                  <option value="">{t("terminal.pane.choose")}</option>
                  {connections.map((c) => (
                    <option key={c.id} value={c.id}>
                      {c.name} ({c.host})
                    </option>
                  ))}
                </Select>
                <Button size="sm" className="h-7 shrink-0" disabled={!chosen} onClick={connectChosen}>
                  {t("terminal.pane.connect")}
                </Button>
              </div>
              <Button size="sm" variant="secondary" className={WRAPPING} onClick={() => setSerialOpen(true)}>
                {t("terminal.serial.title")}
              </Button>
            </div>
          </div>
        )}
      </div>
      {target && <PaneNotes paneId={paneId} />}
      {serialOpen && <SerialDialog paneId={paneId} onClose={() => setSerialOpen(false)} />}
    </section>
  );
}

const TONES: Record<string, string> = { "31": "text-destructive", "33": "text-warning", "90": "text-on-surface-variant" };
const NOTE_LINE = /^\x1b\[(\d+)m(.*)\x1b\[0m$/s; // eslint-disable-line no-control-regex

/**
 * What the program itself says about the pane's session (host key, failure, end), drawn by the page so
 * every script shapes as it should; the session's own bytes stay in the terminal.
 */
function PaneNotes({ paneId }: { paneId: PaneId }) {
  const { t } = useTranslation("common");
  const pane = PaneStore((s) => s.panes[paneId]);
  // A changed key is said once, by its notice: not again as a note line nor as the refusal's error text.
  const notes = pane.hostKeyNotices.filter((n) => n.status !== "changed").flatMap((n) => hostKeyLines(n, (key, values) => t(key, values)));
  const error = pane.hostKeyChange ? null : pane.sessionError;
  const forgotten = pane.hostKeyChange === null && pane.hostKeyNotices.some((n) => n.status === "changed");
  if (!notes.length && !error && !pane.ended && !pane.hostKeyChange && !forgotten) return null;
  return (
    <div
      // It takes the room its words need and the terminal above keeps the rest; past the pane it scrolls as a whole.
      className={`flex min-h-0 flex-col gap-1 overflow-y-auto border-t border-border bg-surface-container px-2 py-1 text-xs ${pane.hostKeyChange ? "flex-1" : "shrink"}`}
      data-testid={`notes-${paneId}`}
    >
      {/* What is said scrolls when room is short; the row that ends or restarts the session stays in sight. */}
      <div className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto">
        {pane.hostKeyChange ? (
          // A refused key: its notice holds the pane's actions beside Forget, so all stay in sight in a small pane.
          <HostKeyNotice
            paneId={paneId}
            actions={
              <>
                <IconButton label={t("terminal.pane.reconnect")} onClick={() => PaneStore.getState().reconnect(paneId)}>
                  <RotateCcw />
                </IconButton>
                <IconButton
                  label={t("terminal.pane.clear")}
                  // the notice's safe answer: it connects to nothing
                  data-safe
                  onClick={() => {
                    PaneStore.getState().clearPane(paneId);
                    // the notice is gone: the keyboard goes on from the pane's choice of a connection
                    requestAnimationFrame(() => {
                      const now = document.activeElement;
                      if (!now || now === document.body || !now.isConnected)
                        placeFocus(document.querySelector<HTMLElement>(`[data-pane="${paneId}"] select`));
                    });
                  }}
                >
                  <X />
                </IconButton>
              </>
            }
            footer={pane.ended && <p role="status">{t(`terminal.ended.${pane.ended}`, { defaultValue: t("terminal.ended.device") })}</p>}
          />
        ) : (
          <HostKeyNotice paneId={paneId} />
        )}
        {notes.map((line, i) => {
          const [, tone, text] = NOTE_LINE.exec(line) ?? [undefined, "90", line];
          return (
            <div key={i} className={`font-mono break-all whitespace-pre-wrap ${TONES[tone ?? "90"] ?? ""}`}>
              {text}
            </div>
          );
        })}
        {error && <div className="text-destructive">{error}</div>}
      </div>
      {pane.ended && !pane.hostKeyChange && (
        <div role="status" className="flex shrink-0 flex-wrap items-center gap-x-2 gap-y-1">
          {/* Wide enough to read as a sentence; the buttons go to the next line before it narrows further. */}
          <span className="min-w-[min(100%,16rem)] flex-1">
            {t(`terminal.ended.${pane.ended}`, { defaultValue: t("terminal.ended.device") })} {t("terminal.ended.hint")}
          </span>
          <Button size="sm" className="shrink-0" onClick={() => PaneStore.getState().reconnect(paneId)}>
            <RotateCcw /> {t("terminal.pane.reconnect")}
          </Button>
          {/* In a narrow pane Clear keeps its icon and gives up its words, so both buttons share one line. */}
          <Button
            size="sm"
            variant="ghost"
            className="shrink-0 px-2 @xs:px-3"
            aria-label={t("terminal.pane.clear")}
            title={t("terminal.pane.clear")}
            onClick={() => PaneStore.getState().clearPane(paneId)}
          >
            <X /> <span className="hidden @xs:inline">{t("terminal.pane.clear")}</span>
          </Button>
        </div>
      )}
    </div>
  );
}
