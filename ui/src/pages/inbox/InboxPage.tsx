import { ChevronDown, Inbox, Plus, RefreshCw, Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { fmtDateTime } from "../../features/remote/format";
import { receivedReportMarkdown } from "../../features/health/markdown";
import { RemoteCheckResultView } from "../../features/remote/RemoteCheckResultView";
import { remoteErrorText } from "../../features/remote/remoteErrorText";
import { RemoteCheckStore, startInboxPolling, stopInboxPolling, type InboxEntry } from "../../features/remote/store";
import { Badge, Button, Card, EmptyState, PageContainer, PageHeader, StatusDot, classNames } from "../../kit";
import { RequestCheckDialog } from "./RequestCheckDialog";

function EntryCard({ entry, open, onToggle }: { entry: InboxEntry; open: boolean; onToggle: () => void }) {
  const { t } = useTranslation("common");
  const title =
    entry.status === "waiting"
      ? t("inbox.waitingTitle")
      : entry.status === "received"
        ? t("inbox.resultsIn")
        : entry.error
          ? remoteErrorText(t, entry.error)
          : t("inbox.rejected");
  const canOpen = entry.status === "received" && !!entry.result;
  return (
    <Card className="flex flex-col gap-3 p-4" data-testid="inbox-entry" data-status={entry.status}>
      <div className="flex cursor-pointer items-center gap-3" onClick={onToggle}>
        <StatusDot
          status={entry.status === "waiting" ? "idle" : entry.status === "received" ? "success" : "error"}
          pulse={entry.status === "waiting"}
        />
        <button type="button" className="min-w-0 flex-1 text-left" aria-expanded={canOpen ? open : undefined}>
          <span className="flex flex-wrap items-center gap-2">
            <span className={classNames("text-sm font-semibold", entry.status === "error" && "text-destructive")}>{title}</span>
            {entry.battery.map((task, i) => (
              <Badge key={i} variant="secondary" className="hidden sm:inline-flex">
                {t(`remote.tasks.${task.kind}`)}
              </Badge>
            ))}
          </span>
          <span className="block truncate text-xs text-muted-foreground">
            {entry.note || t("inbox.noNote")}
            {" · "}
            {fmtDateTime(entry.createdAt)}
          </span>
        </button>
        {canOpen && <ChevronDown className={classNames("size-4 transition-transform", open && "rotate-180")} aria-hidden="true" />}
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label={t("inbox.remove")}
          onClick={(e) => {
            e.stopPropagation();
            RemoteCheckStore.getState().removeEntry(entry.id);
          }}
        >
          <Trash2 aria-hidden="true" />
        </Button>
      </div>
      {open && canOpen && entry.result && <RemoteCheckResultView result={entry.result} healthMarkdown={receivedReportMarkdown} />}
    </Card>
  );
}

export default function InboxPage() {
  const { t } = useTranslation("common");
  const inbox = RemoteCheckStore((s) => s.inbox);
  const [dialog, setDialog] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);

  useEffect(() => {
    startInboxPolling(5_000);
    return () => stopInboxPolling();
  }, []);

  const waiting = inbox.filter((e) => e.status === "waiting").length;
  const received = inbox.filter((e) => e.status === "received").length;
  const requestButton = (
    <Button onClick={() => setDialog(true)}>
      <Plus aria-hidden="true" />
      {t("inbox.request")}
    </Button>
  );

  return (
    <PageContainer className="max-w-3xl">
      <PageHeader title={t("inbox.title")} description={t("inbox.subtitle")} actions={requestButton} />
      <div className="mt-6 flex flex-col gap-3">
        {inbox.length > 0 ? (
          <>
            <div className="flex items-center gap-3 text-xs text-muted-foreground">
              <span className="flex-1">
                {t("inbox.waiting", { count: waiting })} · {t("inbox.received", { count: received })}
              </span>
              <button
                type="button"
                className="inline-flex items-center gap-1 hover:text-on-surface"
                onClick={() =>
                  void RemoteCheckStore.getState()
                    .pollInbox()
                    .catch(() => undefined)
                }
              >
                <RefreshCw className="size-3.5" aria-hidden="true" />
                {t("inbox.refresh")}
              </button>
              {received > 0 && (
                <button type="button" className="hover:text-on-surface" onClick={() => RemoteCheckStore.getState().clearReceived()}>
                  {t("inbox.clearReceived")}
                </button>
              )}
            </div>
            {inbox.map((entry) => (
              <EntryCard
                key={entry.id}
                entry={entry}
                open={openId === entry.id}
                onToggle={() => setOpenId((id) => (id === entry.id ? null : entry.id))}
              />
            ))}
          </>
        ) : (
          <Card className="p-4">
            <EmptyState icon={Inbox} title={t("inbox.emptyTitle")} description={t("inbox.emptyText")} action={requestButton} />
          </Card>
        )}
      </div>
      {dialog && <RequestCheckDialog onClose={() => setDialog(false)} />}
    </PageContainer>
  );
}
