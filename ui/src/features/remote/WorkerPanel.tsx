import { ArrowRight, CheckCircle2, LoaderCircle, Lock } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Button, CardDialog, Field, Input, onEnter, Textarea } from "../../kit";
import type { CheckSession } from "./checkLink";
import { RemoteCheckResultView } from "./RemoteCheckResultView";
import { remoteErrorText } from "./remoteErrorText";
import { RemoteCheckStore } from "./store";
import { isTaskKind, TASK_ICONS } from "./taskMeta";
import type { RemoteTools } from "./types";

function Spinner() {
  return <LoaderCircle className="size-8 animate-spin text-primary" aria-hidden="true" />;
}

function Idle({ text, setText }: { text: string; setText: (v: string) => void }) {
  const { t } = useTranslation("common");
  return (
    <div className="flex flex-col gap-4">
      <h2 className="text-lg font-semibold text-text-heading">{t("remote.worker.idleTitle")}</h2>
      <p className="text-sm text-on-surface-variant">{t("remote.worker.idleText")}</p>
      <Textarea
        mono
        rows={2}
        aria-label={t("remote.worker.linkLabel")}
        placeholder="xuqa://check?id=…#k=…"
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <Button className="self-end" disabled={!text.trim()} onClick={() => void RemoteCheckStore.getState().loadSession(text)}>
        {t("remote.worker.continue")}
        <ArrowRight aria-hidden="true" />
      </Button>
    </div>
  );
}

function Ready({ tools }: { tools: RemoteTools }) {
  const { t } = useTranslation("common");
  const request = RemoteCheckStore((s) => s.workerRequest);
  const [name, setName] = useState("");
  if (!request) return null;
  const runCheck = () => void RemoteCheckStore.getState().runAndSend(name === "" ? null : name, tools);
  return (
    <div className="flex flex-col gap-4">
      <Badge variant="info" className="self-start">
        {request.from ? t("remote.worker.from", { from: request.from }) : t("remote.worker.fromDefault")}
      </Badge>
      <h2 className="text-lg font-semibold text-text-heading">{t("remote.worker.readyTitle")}</h2>
      {request.note && <p className="whitespace-pre-wrap rounded-xl bg-info/10 px-3 py-2 text-sm text-on-surface">{request.note}</p>}
      <div className="flex flex-col gap-2">
        <span className="eyebrow">{t("remote.worker.willRun")}</span>
        <ul className="flex flex-col gap-1.5">
          {request.battery.map((task, i) => {
            const Icon = TASK_ICONS[task.kind];
            return (
              <li key={i} className="flex items-center gap-2 rounded-xl bg-surface-container px-3 py-2 text-sm">
                <Icon className="size-4 text-primary" aria-hidden="true" />
                <span className="flex-1">{t(`remote.tasks.${task.kind}`)}</span>
                {task.kind === "mtr" && <span className="truncate font-mono text-xs">{task.target}</span>}
              </li>
            );
          })}
        </ul>
      </div>
      <Field label={t("remote.worker.nameLabel")} hint={t("remote.worker.nameHint")}>
        <Input
          value={name}
          placeholder={t("remote.worker.namePlaceholder")}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={onEnter(runCheck)}
        />
      </Field>
      <Button size="lg" onClick={runCheck}>
        {t("remote.worker.runCheck")}
      </Button>
      <p className="flex items-center gap-2 text-xs text-muted-foreground">
        <Lock className="size-3.5" aria-hidden="true" />
        {t("remote.worker.privacy")}
      </p>
    </div>
  );
}

function Running() {
  const { t } = useTranslation("common");
  const progress = RemoteCheckStore((s) => s.workerProgress);
  const done = progress?.done ?? 0;
  const total = progress?.total ?? 0;
  const pct = total > 0 ? Math.round((done / total) * 100) : 0;
  return (
    <div className="flex flex-col items-center gap-3 py-4 text-center">
      <Spinner />
      <p className="font-medium">{t("remote.worker.running", { n: Math.min(done + 1, total), total })}</p>
      {progress && isTaskKind(progress.label) && (
        <p className="text-sm text-muted-foreground">{t("remote.worker.current", { label: t(`remote.tasks.${progress.label}`) })}</p>
      )}
      <div
        className="h-2 w-full overflow-hidden rounded-full bg-surface-container"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={pct}
      >
        <div className="h-full bg-primary transition-all" style={{ width: `${pct}%` }} />
      </div>
    </div>
  );
}

export function WorkerPanel({
  initialSession,
  onClose,
  tools,
}: {
  initialSession: CheckSession | null;
  onClose: () => void;
  tools: RemoteTools;
}) {
  const { t } = useTranslation("common");
  const phase = RemoteCheckStore((s) => s.workerPhase);
  const error = RemoteCheckStore((s) => s.workerError);
  const result = RemoteCheckStore((s) => s.workerResult);
  // Kept here so "Try again" shows the link as it was typed.
  const [linkText, setLinkText] = useState("");

  useEffect(() => {
    if (initialSession && RemoteCheckStore.getState().workerPhase === "idle") void RemoteCheckStore.getState().loadSession(initialSession);
    // only when the panel appears
  }, []);

  const close = () => {
    RemoteCheckStore.getState().resetWorker();
    onClose();
  };
  const tryAgain = () => {
    RemoteCheckStore.getState().resetWorker();
    RemoteCheckStore.setState({ workerPanelOpen: true });
  };

  return (
    <CardDialog
      layer="workerPanel"
      onClose={close}
      closeLabel={t("remote.worker.close")}
      backdropClassName="overflow-y-auto bg-background/85 p-6 backdrop-blur-[4px]"
    >
      {phase === "idle" && <Idle text={linkText} setText={setLinkText} />}
      {phase === "loading" && (
        <div className="flex flex-col items-center gap-3 py-6">
          <Spinner />
          <p className="text-sm">{t("remote.worker.loading")}</p>
        </div>
      )}
      {phase === "ready" && <Ready tools={tools} />}
      {phase === "running" && <Running />}
      {phase === "sent" && result && (
        <div className="flex flex-col gap-4">
          <div className="flex flex-col items-center gap-2 text-center">
            <CheckCircle2 className="size-10 text-success" aria-hidden="true" />
            <h2 className="text-lg font-semibold text-text-heading">{t("remote.worker.sentTitle")}</h2>
            <p className="text-sm text-on-surface-variant">{t("remote.worker.sentText")}</p>
          </div>
          <div className="max-h-[40vh] overflow-y-auto">
            <RemoteCheckResultView result={result} healthMarkdown={tools.healthMarkdown} />
          </div>
          <Button className="self-end" onClick={close}>
            {t("remote.worker.done")}
          </Button>
        </div>
      )}
      {phase === "error" && (
        <div className="flex flex-col gap-4">
          <h2 className="text-lg font-semibold text-text-heading">{t("remote.worker.errorTitle")}</h2>
          <p className="text-sm text-destructive" role="alert">
            {error && remoteErrorText(t, error)}
          </p>
          <div className="flex justify-end gap-2">
            <Button variant="secondary" onClick={tryAgain}>
              {t("remote.worker.tryAgain")}
            </Button>
            <Button variant="ghost" onClick={close}>
              {t("remote.worker.close")}
            </Button>
          </div>
        </div>
      )}
    </CardDialog>
  );
}
