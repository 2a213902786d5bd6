import { ArrowLeft, Info, TriangleAlert } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { message } from "../../i18n/message";
import { isLoopbackRelay } from "../../features/remote/relay";
import { remoteErrorText } from "../../features/remote/remoteErrorText";
import { RemoteCheckStore } from "../../features/remote/store";
import { TASK_ICONS, TASK_KINDS } from "../../features/remote/taskMeta";
import type { RemoteCheckTask, TaskKind } from "../../features/remote/types";
import { Badge, Button, CardDialog, CopyButton, ErrorNote, Field, Input, onEnter, Textarea } from "../../kit";
import { CheckLinkQr } from "./CheckLinkQr";

export const DEFAULT_TRACE_TARGET = "1.1.1.1";

/** The battery in the fixed order health, speed, path trace. */
export function composeBattery(chosen: Record<TaskKind, boolean>, target: string): RemoteCheckTask[] {
  const out: RemoteCheckTask[] = [];
  if (chosen.health) out.push({ kind: "health" });
  if (chosen.speed) out.push({ kind: "speed" });
  if (chosen.mtr) out.push({ kind: "mtr", target: target.trim() || DEFAULT_TRACE_TARGET });
  return out;
}

export function RequestCheckDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation("common");
  const [chosen, setChosen] = useState<Record<TaskKind, boolean>>({ health: true, speed: true, mtr: false });
  const [target, setTarget] = useState(DEFAULT_TRACE_TARGET);
  const [note, setNote] = useState("");
  const [from, setFrom] = useState("");
  const [busy, setBusy] = useState(false);
  // Kept as it came and worded when shown, so it follows a change of language.
  const [failure, setError] = useState<unknown>(null);
  const error = failure === null ? null : remoteErrorText(t, failure);
  const [link, setLink] = useState<string | null>(null);
  const count = TASK_KINDS.filter((k) => chosen[k]).length;

  const create = async () => {
    const battery = composeBattery(chosen, target);
    if (!battery.length) {
      setError(message("inbox.pickOne"));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const made = await RemoteCheckStore.getState().createRequest({
        battery,
        note: note.trim() || undefined,
        from: from.trim() || undefined,
      });
      setLink(made.link);
    } catch (e) {
      setError(e ?? String(e));
    } finally {
      setBusy(false);
    }
  };

  const createOnEnter = onEnter(() => !busy && count > 0 && void create());

  return (
    <CardDialog
      layer="dialog"
      onClose={onClose}
      closeLabel={t("inbox.close")}
      backdropClassName="overflow-y-auto bg-black/50 p-6"
      className="flex flex-col gap-4"
    >
      {link === null ? (
        <>
          <h2 className="text-lg font-semibold text-text-heading">{t("inbox.formTitle")}</h2>
          <div className="flex flex-col gap-2">
            <span className="eyebrow">{t("inbox.whatRun")}</span>
            {TASK_KINDS.map((kind) => {
              const Icon = TASK_ICONS[kind];
              return (
                <label key={kind} className="flex cursor-pointer items-center gap-3 rounded-xl bg-surface-container px-3 py-2">
                  <Icon className="size-4 text-primary" aria-hidden="true" />
                  <span className="flex flex-1 flex-col">
                    <span className="text-sm font-medium">{t(`remote.tasks.${kind}`)}</span>
                    <span className="text-xs text-muted-foreground">{t(`remote.tasks.${kind}Desc`)}</span>
                  </span>
                  <input
                    type="checkbox"
                    className="size-4"
                    checked={chosen[kind]}
                    onChange={(e) => setChosen({ ...chosen, [kind]: e.target.checked })}
                  />
                </label>
              );
            })}
            {chosen.mtr && (
              <Input
                mono
                aria-label={t("inbox.target")}
                placeholder={t("inbox.targetPlaceholder")}
                value={target}
                onChange={(e) => setTarget(e.target.value)}
                onKeyDown={createOnEnter}
              />
            )}
          </div>
          <Field label={t("inbox.note")} hint={t("inbox.optional")}>
            <Textarea rows={2} placeholder={t("inbox.notePlaceholder")} value={note} onChange={(e) => setNote(e.target.value)} />
          </Field>
          <Field label={t("inbox.from")} hint={t("inbox.fromHint")}>
            <Input
              placeholder={t("inbox.fromPlaceholder")}
              value={from}
              onChange={(e) => setFrom(e.target.value)}
              onKeyDown={createOnEnter}
            />
          </Field>
          {error && <ErrorNote message={error} />}
          <div className="flex items-center justify-between gap-3">
            <span className="text-sm text-muted-foreground">{t("inbox.selected", { count })}</span>
            <Button loading={busy} disabled={count === 0} onClick={() => void create()}>
              {t("inbox.create")}
            </Button>
          </div>
        </>
      ) : (
        <>
          <h2 className="text-lg font-semibold text-text-heading">{t("inbox.linkTitle")}</h2>
          <p className="text-sm text-on-surface-variant">{t("inbox.linkText")}</p>
          <div className="self-center">
            <CheckLinkQr value={link} />
          </div>
          <div className="flex flex-col gap-1.5">
            <span className="eyebrow">{t("inbox.orShare")}</span>
            <div className="flex items-center gap-2 rounded-xl bg-surface-container px-3 py-2">
              <code className="min-w-0 flex-1 truncate font-mono text-xs" data-testid="check-link">
                {link}
              </code>
              <CopyButton value={link} />
            </div>
          </div>
          <p className="flex gap-2 text-xs text-muted-foreground">
            <Info className="size-4 shrink-0" aria-hidden="true" />
            {t("inbox.e2e")}
          </p>
          {isLoopbackRelay() && (
            <p className="flex gap-2 rounded-xl bg-warning/10 px-3 py-2 text-xs text-warning" role="note">
              <TriangleAlert className="size-4 shrink-0" aria-hidden="true" />
              <span>
                {t("inbox.demoBefore")} <code className="font-mono">xuqa-relay</code>
                {t("inbox.demoAfter")}
              </span>
            </p>
          )}
          <div className="flex items-center justify-between">
            <Button variant="ghost" onClick={() => setLink(null)}>
              <ArrowLeft aria-hidden="true" />
              {t("inbox.newRequest")}
            </Button>
            <Badge variant="success">{t("inbox.tracking")}</Badge>
          </div>
        </>
      )}
    </CardDialog>
  );
}
