import { Play, Square } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useFailureText } from "../../i18n/failure";
import { errorText, isDesktopShell } from "../../lib/bridge";
import { DesktopOnlyCard } from "../../lib/DesktopOnly";
import {
  Button,
  Card,
  CopyButton,
  ErrorNote,
  Field,
  Input,
  onEnter,
  OutputConsole,
  useWhileShown,
  wholeNumberIn,
  wholeState,
} from "../../kit";
import { MAX_PING_COUNT, MAX_PING_SIZE, pingFailure, pingNoReply } from "./parse";
import { useDrawsStreams } from "../../lib/streamViews";
import { onPingLine } from "./events";
import { PingStore, keptLines, lineAt, lineCount, lineNumber, startPingRun, stopPingRun } from "./store";

const setHost = (host: string) => PingStore.setState({ host });
const setCount = (count: string) => PingStore.setState({ count });
const setPacketSize = (packetSize: string) => PingStore.setState({ packetSize });

export function PingPanel() {
  const { t } = useTranslation("common");
  const { host, count, packetSize, lines, ranHost, running, stopping, error: kept } = useWhileShown(PingStore, wholeState);
  const error = useFailureText(kept);
  useDrawsStreams(onPingLine);

  if (!isDesktopShell()) return <DesktopOnlyCard />;

  // Blank means "not given"; anything else must be a whole number in range before a run starts.
  const countOk = count.trim() === "" || wholeNumberIn(count, 0, MAX_PING_COUNT);
  const sizeOk = packetSize.trim() === "" || wholeNumberIn(packetSize, 0, MAX_PING_SIZE);

  // The program's own lines stay as it wrote them; its reason is also said in the language.
  const shown = lineCount(lines);
  const finished = running ? null : keptLines(lines);
  const exitReason = finished && pingFailure(finished);
  const noReply = finished && pingNoReply(finished);

  const start = () => void startPingRun();
  const startOnEnter = onEnter(() => !running && countOk && sizeOk && start());
  const stop = () => void stopPingRun();

  return (
    <div className="flex flex-col gap-4">
      <Card className="p-5">
        <div className="grid grid-cols-1 gap-4 md:grid-cols-[2fr_1fr_1fr]">
          <Field label={t("diagnostics.ping.targetLabel")}>
            <Input
              mono
              value={host}
              disabled={running}
              placeholder="google.com or 1.1.1.1"
              onChange={(e) => setHost(e.target.value)}
              onKeyDown={startOnEnter}
            />
          </Field>
          <Field
            label={t("diagnostics.ping.countLabel")}
            hint={t("diagnostics.ping.countHint")}
            error={countOk ? null : t("diagnostics.ping.countInvalid", { max: MAX_PING_COUNT })}
          >
            <Input
              mono
              inputMode="numeric"
              aria-invalid={!countOk}
              value={count}
              disabled={running}
              onChange={(e) => setCount(e.target.value)}
              onKeyDown={startOnEnter}
            />
          </Field>
          <Field
            label={t("diagnostics.ping.packetSizeLabel")}
            error={sizeOk ? null : t("diagnostics.ping.sizeInvalid", { max: MAX_PING_SIZE })}
          >
            <Input
              mono
              inputMode="numeric"
              aria-invalid={!sizeOk}
              value={packetSize}
              disabled={running}
              onChange={(e) => setPacketSize(e.target.value)}
              onKeyDown={startOnEnter}
            />
          </Field>
        </div>
        <div className="mt-4">
          {running ? (
            <Button variant="destructive" onClick={stop} disabled={stopping}>
              <Square aria-hidden="true" />
              {t("diagnostics.ping.stopButton")}
            </Button>
          ) : (
            <Button onClick={start} disabled={!countOk || !sizeOk}>
              <Play aria-hidden="true" />
              {t("diagnostics.ping.startButton")}
            </Button>
          )}
        </div>
      </Card>

      {error && <ErrorNote message={error} />}

      {(shown > 0 || running) && (
        <OutputConsole
          title={t("diagnostics.ping.outputOf", { host: ranHost })}
          testId="ping-output"
          tools={shown > 0 && <CopyButton value={() => keptLines(PingStore.getState().lines).join("\n")} />}
          lines={{
            count: shown,
            rowKey: (i) => lineNumber(lines, i),
            renderRow: (i) => {
              const entry = lineAt(lines, i);
              return typeof entry === "string" ? entry : t("diagnostics.ping.unanswered", { seq: entry.unanswered });
            },
            rowClassName: "whitespace-pre-wrap",
          }}
        >
          {running && shown === 0 && <div className="animate-pulse text-muted-foreground">{t("diagnostics.ping.initializing")}</div>}
        </OutputConsole>
      )}
      {noReply && (
        <ErrorNote
          message={
            noReply.unreachable
              ? t("diagnostics.ping.unreachable", {
                  host: noReply.host,
                  sent: noReply.sent,
                  from: noReply.unreachable.from,
                  kind: t(`diagnostics.ping.unreachableKinds.${noReply.unreachable.kind}`),
                })
              : t("diagnostics.ping.noReply", { host: noReply.host, sent: noReply.sent })
          }
        />
      )}
      {exitReason && <ErrorNote message={t("diagnostics.ping.failed", { reason: errorText(exitReason) })} />}
    </div>
  );
}
