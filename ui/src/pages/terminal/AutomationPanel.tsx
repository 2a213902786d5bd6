import { useEffect, useState } from "react";
import { Copy, Pencil, Play, Plus, Trash2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button, IconButton } from "../../kit";
import { ScriptEditor } from "./ScriptEditor";
import { newScriptId, type AutomationScript } from "../../features/terminal/scripts";
import { AutomationStore } from "../../features/terminal/automation";
import { PaneStore } from "../../features/terminal/panes";

export function AutomationPanel() {
  const { t } = useTranslation("common");
  const scripts = AutomationStore((s) => s.scripts);
  const run = AutomationStore((s) => s.scriptState);
  const connected = PaneStore((s) => s.panes[s.activePaneId].connected);
  const [open, setOpen] = useState<string | null>(null);
  const [editing, setEditing] = useState<AutomationScript | "new" | null>(null);

  useEffect(() => AutomationStore.getState().loadScripts(), []);

  if (editing) {
    return (
      <aside className="w-80 shrink-0 overflow-y-auto border-l border-border p-3">
        <ScriptEditor script={editing === "new" ? null : editing} onDone={() => setEditing(null)} />
      </aside>
    );
  }

  const running = run ? scripts.find((s) => s.id === run.scriptId) : undefined;
  return (
    <aside className="flex w-80 shrink-0 flex-col gap-3 overflow-y-auto border-l border-border p-3" aria-label={t("terminal.auto.title")}>
      <h2 className="text-sm font-semibold text-text-heading">{t("terminal.auto.title")}</h2>
      {run ? (
        <div className="flex flex-col gap-2 text-xs">
          <div className="flex items-center gap-2">
            <span className="font-medium">{t("terminal.auto.execution")}</span>
            <Badge variant={run.status === "failed" ? "destructive" : run.status === "completed" ? "success" : "info"}>
              {t(`terminal.auto.status.${run.status}`)}
            </Badge>
          </div>
          <div className="font-medium text-on-surface">{running?.name}</div>
          <div className="text-on-surface-variant">{running?.description}</div>
          {run.status === "failed" && (
            <p role="alert" className="text-destructive">
              {run.error}
            </p>
          )}
          {run.status === "completed" && <p className="text-success">{t("terminal.auto.finished")}</p>}
          <ol className="flex flex-col gap-1">
            {running?.steps.map((s, i) => (
              <li
                key={s.id}
                data-state={
                  i < run.activeStepIndex ? "done" : i === run.activeStepIndex && run.status === "running" ? "current" : "pending"
                }
                className="rounded border border-border p-1.5 data-[state=current]:border-primary data-[state=done]:opacity-60"
              >
                {t("terminal.auto.step", { n: i + 1 })} {s.type} ({s.value}){" "}
                {s.send && (
                  <span className="font-mono">
                    {t("terminal.auto.send")} {s.send}
                  </span>
                )}
              </li>
            ))}
          </ol>
          <Button
            size="sm"
            variant={run.status === "running" ? "destructive" : "secondary"}
            onClick={() => AutomationStore.getState().abortScript()}
          >
            {run.status === "running" ? t("terminal.auto.abort") : t("terminal.auto.close")}
          </Button>
        </div>
      ) : (
        <>
          <div className="flex items-center justify-between">
            <span className="text-xs font-medium">{t("terminal.auto.saved")}</span>
            <Button size="sm" variant="secondary" onClick={() => setEditing("new")}>
              <Plus /> {t("terminal.auto.create")}
            </Button>
          </div>
          {scripts.length === 0 && <p className="text-xs text-on-surface-variant">{t("terminal.auto.none")}</p>}
          {scripts.map((s) => {
            const system = s.id.startsWith("template-");
            return (
              <div key={s.id} className="rounded-lg border border-border p-2 text-xs">
                <button
                  type="button"
                  className="flex w-full flex-col gap-1 text-left"
                  aria-expanded={open === s.id}
                  onClick={() => setOpen(open === s.id ? null : s.id)}
                >
                  <span className="flex items-center gap-2 font-medium text-on-surface">
                    {s.name}{" "}
                    <Badge variant={system ? "secondary" : "info"}>{system ? t("terminal.auto.system") : t("terminal.auto.custom")}</Badge>
                  </span>
                  <span className="text-on-surface-variant">{s.description}</span>
                </button>
                {open === s.id && (
                  <div className="mt-2 flex flex-col gap-2">
                    <span className="font-medium">{t("terminal.auto.sequence")}</span>
                    <ol className="flex flex-col gap-0.5 font-mono">
                      {s.steps.map((st, i) => (
                        <li key={st.id}>
                          {i + 1}. {st.type === "expect" ? t("terminal.auto.waitPrompt") : t("terminal.auto.waitDelay")} ({st.value}) "
                          {st.send}"
                        </li>
                      ))}
                    </ol>
                    <div className="flex flex-wrap gap-1">
                      <Button size="sm" disabled={!connected} onClick={() => AutomationStore.getState().runScript(s.id)}>
                        <Play /> {connected ? t("terminal.auto.run") : t("terminal.auto.connectToRun")}
                      </Button>
                      {system ? (
                        <Button
                          size="sm"
                          variant="secondary"
                          title={t("terminal.auto.copyTitle")}
                          onClick={() => {
                            const copy = { ...structuredClone(s), id: newScriptId(), name: `${s.name} (Copy)` };
                            AutomationStore.getState().saveScript(copy);
                            setOpen(copy.id);
                          }}
                        >
                          <Copy /> {t("terminal.auto.copy")}
                        </Button>
                      ) : (
                        <>
                          <IconButton label={t("terminal.edit")} onClick={() => setEditing(s)}>
                            <Pencil />
                          </IconButton>
                          <IconButton label={t("terminal.delete")} onClick={() => AutomationStore.getState().deleteScript(s.id)}>
                            <Trash2 />
                          </IconButton>
                        </>
                      )}
                    </div>
                  </div>
                )}
              </div>
            );
          })}
        </>
      )}
    </aside>
  );
}
