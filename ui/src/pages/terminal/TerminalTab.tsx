import { useEffect, useState } from "react";
import { Bot, Columns2, Eraser, Grid2x2, Keyboard, PanelLeftClose, PanelLeftOpen, Save, Square } from "lucide-react";
import { useTranslation } from "react-i18next";
import { safeFileName } from "../../lib/bridge";
import { saveText } from "../../lib/files";
import { Button, IconButton, isTabKey } from "../../kit";
import { SaveNote, useSave } from "../../features/runs/save";
import { AutomationPanel } from "./AutomationPanel";
import { PaneFrame } from "./PaneFrame";
import { focusPane } from "./paneFocus";
import { LAYOUT_PANES, PANE_IDS, PaneStore, paneLog, type Layout, type PaneId } from "../../features/terminal/panes";
import { VaultStore } from "../../features/terminal/vaultStore";
import { useVaultIdleLock } from "../../features/terminal/idleLock";

const LAYOUTS: Array<[Layout, string, typeof Square]> = [
  ["single", "Single viewport", Square],
  ["double", "Split columns viewport", Columns2],
  ["quad", "Quad grid viewport", Grid2x2],
];

const GRID: Record<Layout, string> = {
  single: "grid-cols-1 grid-rows-1",
  double: "grid-cols-2 grid-rows-1",
  quad: "grid-cols-2 grid-rows-2",
};

const FOCUSABLE = "a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]";

function focusables() {
  return [...document.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.tabIndex >= 0 && !el.closest("[inert], [hidden]") && el.getClientRects().length > 0,
  );
}

/** The keys to the pane: its terminal when it shows one, else its first control (the connection chooser). */
function enterPane(pane: PaneId) {
  focusPane(pane);
  const box = document.querySelector<HTMLElement>(`[data-pane="${pane}"]`);
  if (box && !box.contains(document.activeElement)) box.querySelector<HTMLElement>(FOCUSABLE)?.focus();
}

/**
 * The focus to the next control past the terminal (or the one before it), going round the terminal's own
 * page: past the last pane it comes to the page's bar, not to the window's first link.
 */
function leaveTerminal(terminal: Element, back: boolean) {
  const page = terminal.closest("[data-terminal-tab]");
  const all = focusables().filter((el) => !page || page.contains(el));
  const outside = all.filter((el) => !terminal.contains(el));
  const after = outside.filter((el) => terminal.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING);
  const before = outside.filter((el) => terminal.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING);
  (back ? (before.at(-1) ?? outside.at(-1)) : (after[0] ?? outside[0]))?.focus();
}

export function TerminalTab() {
  const { t } = useTranslation("common");
  const layout = PaneStore((s) => s.layout);
  const mirror = PaneStore((s) => s.mirrorInput);
  const activeId = PaneStore((s) => s.activePaneId);
  const active = PaneStore((s) => s.panes[s.activePaneId]);
  const vaultError = VaultStore((s) => s.vaultError);
  const listHidden = PaneStore((s) => s.listHidden);
  const maximized = PaneStore((s) => s.maximizedPaneId);
  const live = PaneStore((s) => PANE_IDS.filter((p) => s.panes[p].connected || s.panes[p].connecting).length);
  const connections = VaultStore((s) => s.connections);
  const idle = useVaultIdleLock();
  const [automation, setAutomation] = useState(false);
  const { outcome: saved, save } = useSave();
  const store = PaneStore.getState;
  const showAutomation = automation && !!active.connectionId && !active.serial;
  // the maximised pane, when the layout shows it
  const solo = maximized !== null && LAYOUT_PANES[layout].includes(maximized) ? maximized : null;
  // After the panes have mounted (a page return, a new layout, maximise or restore) the active one has the keys.
  useEffect(() => focusPane(activeId), [activeId, layout, solo]);
  // The keys the page names for the keyboard: Alt+1–4 goes to a pane; Ctrl+Tab (Shift for back) leaves a
  // terminal, which would otherwise keep every key. Neither reaches a device.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.metaKey || e.defaultPrevented || document.querySelector("[role=dialog][aria-modal=true]")) return;
      const digit = /^Digit([1-4])$/.exec(e.code);
      if (digit && e.altKey && !e.ctrlKey && !e.shiftKey) {
        const to = LAYOUT_PANES[store().layout][Number(digit[1]) - 1];
        if (!to) return;
        e.preventDefault();
        e.stopPropagation();
        if (store().maximizedPaneId && store().maximizedPaneId !== to) store().setMaximizedPaneId(null);
        store().setActivePaneId(to);
        enterPane(to);
        return;
      }
      const terminal = e.target instanceof Element ? e.target.closest(".xterm") : null;
      if (terminal && isTabKey(e) && e.ctrlKey && !e.altKey) {
        e.preventDefault();
        e.stopPropagation();
        leaveTerminal(terminal, e.shiftKey);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [store]);

  const saveLog = () => {
    const name = active.connectionId ? connections.find((c) => c.id === active.connectionId)?.name : undefined;
    return save(() =>
      saveText(`${safeFileName(name ?? "session")}-session.log`, paneLog(activeId), { title: t("terminal.saveTitles.sessionLog") }),
    );
  };

  return (
    <div data-terminal-tab className="flex h-full min-h-0 flex-col gap-2">
      {/* One row at any width: where room is short the buttons keep their icons and give up their words. */}
      <div className="@container">
        <div className="flex flex-nowrap items-center gap-2 overflow-hidden text-xs whitespace-nowrap">
          <IconButton
            label={t(listHidden ? "terminal.room.showList" : "terminal.room.hideList")}
            aria-pressed={listHidden}
            onClick={() => store().setListHidden(!listHidden)}
          >
            {listHidden ? <PanelLeftOpen /> : <PanelLeftClose />}
          </IconButton>
          <span className="hidden font-medium text-on-surface-variant @lg:inline">{t("terminal.bar.layout")}</span>
          {LAYOUTS.map(([value, title, Icon]) => (
            <IconButton
              key={value}
              variant={layout === value ? "secondary" : "ghost"}
              label={title}
              aria-pressed={layout === value}
              onClick={() => store().setLayout(value)}
            >
              <Icon />
            </IconButton>
          ))}
          {/* What applies to the active pane only comes after the buttons that always show, so a click that
              makes another pane active never moves what is under the pointer. */}
          {live > 1 && (
            <Button
              size="sm"
              variant={mirror ? "primary" : "ghost"}
              aria-pressed={mirror}
              aria-label={t("terminal.bar.mirror")}
              title={t("terminal.bar.mirror")}
              onClick={() => store().setMirrorInput(!mirror)}
            >
              <Keyboard />
              <Worded>{t("terminal.bar.mirror")}</Worded>
            </Button>
          )}
          {!!active.connectionId && !active.serial && (
            <Button
              size="sm"
              variant={automation ? "secondary" : "ghost"}
              title={t("terminal.bar.automationTitle")}
              aria-label={t("terminal.bar.automation")}
              aria-pressed={automation}
              onClick={() => setAutomation(!automation)}
            >
              <Bot />
              <Worded>{t("terminal.bar.automation")}</Worded>
            </Button>
          )}
          <span className="ml-auto hidden truncate text-on-surface-variant @4xl:inline">{t("terminal.pane.keys")}</span>
          {active.hasLog && (
            <>
              <Button
                size="sm"
                variant="ghost"
                title={t("terminal.bar.saveLog")}
                aria-label={t("terminal.bar.saveLog")}
                onClick={() => void saveLog()}
              >
                <Save />
                <Worded>{t("terminal.bar.saveLog")}</Worded>
              </Button>
              <Button
                size="sm"
                variant="ghost"
                title={t("terminal.bar.clearLogTitle")}
                aria-label={t("terminal.bar.clearLog")}
                onClick={() => store().clearLog(activeId)}
              >
                <Eraser />
                <Worded>{t("terminal.bar.clearLog")}</Worded>
              </Button>
            </>
          )}
        </div>
      </div>
      {idle.warning && (
        <div
          role="alert"
          className="flex items-center gap-3 rounded-lg border border-warning/30 bg-warning/10 px-3 py-2 text-sm text-warning"
        >
          <span className="flex-1">{t("terminal.idle.warning", { seconds: idle.secondsLeft })}</span>
          <Button size="sm" variant="secondary" onClick={idle.reset}>
            {t("terminal.idle.stay")}
          </Button>
        </div>
      )}
      {vaultError && vaultError !== "preview" && <Banner text={vaultError} />}
      <SaveNote outcome={saved} className="px-1 text-xs" />
      <div className="flex min-h-0 flex-1 gap-2">
        <div className={`grid min-h-0 flex-1 gap-2 ${GRID[solo ? "single" : layout]}`}>
          {LAYOUT_PANES[layout].map((p) => (
            <PaneFrame key={p} paneId={p} hidden={solo !== null && solo !== p} canMaximize={layout !== "single"} />
          ))}
        </div>
        {showAutomation && <AutomationPanel />}
      </div>
    </div>
  );
}

/** A bar button's words, shown when the bar has room for them; the button keeps them as its name. */
function Worded({ children }: { children: string }) {
  return <span className="hidden @3xl:inline">{children}</span>;
}

function Banner({ text }: { text: string }) {
  return (
    <div role="alert" className="rounded-lg border border-destructive/30 bg-destructive/10 px-3 py-2 font-mono text-xs text-destructive">
      {text}
    </div>
  );
}
