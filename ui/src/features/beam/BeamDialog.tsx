import { CheckCircle2, Radio, X } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useFailureText } from "../../i18n/failure";
import { say, type Message } from "../../i18n/message";
import { Badge, Button, Card, Dialog, ErrorNote, Tab, TabList, TabPanel, Tabs, cardClassName, classNames } from "../../kit";
import { beamStopListening, beamStopShare } from "./commands";
import { quietCall, type BeamContext, type RelayHub } from "./context";
import { checkEnvelope, type ImportCheck } from "./envelope";
import { LocalReceiveView } from "./LocalReceiveView";
import { LocalShareView } from "./LocalShareView";
import { RemoteReceiveView } from "./RemoteReceiveView";
import { RemoteShareView } from "./RemoteShareView";
import { closeWhenSent, relayUrl } from "./relay";

type Medium = "local" | "remote";

export function BeamDialog(props: {
  type: string;
  payload: string;
  onClose: () => void;
  onImport: (data: unknown) => void;
  /** Checks received data before it reaches onImport; without it the data goes as it came. */
  checkImport?: ImportCheck;
  /** The tab shown first: a page's receive button opens on "receive". */
  initialTab?: "share" | "receive";
}) {
  const { t } = useTranslation("common");
  const titleId = useId();
  const [tab, setTab] = useState<string>(props.initialTab ?? "share");
  const [medium, setMedium] = useState<Medium>("local");
  // Kept as they came and worded when shown, so they follow a change of language.
  const [failure, setError] = useState<unknown>(null);
  const [said, setSuccess] = useState<string | Message | null>(null);
  const error = useFailureText(failure);
  const success = said === null || typeof said === "string" ? said : say(said, t);

  const latest = useRef(props);
  latest.current = props;
  const alive = useRef(true);
  const socket = useRef<WebSocket | null>(null);

  // One stable object for the views: effects that depend on it must not re-run per render.
  const ctx = useMemo<BeamContext>(() => {
    const relay: RelayHub = {
      open: (channel) => {
        relay.close();
        quietCall(beamStopShare);
        quietCall(beamStopListening);
        const ws = new WebSocket(relayUrl(channel));
        socket.current = ws;
        return ws;
      },
      close: (ws) => {
        const open = socket.current;
        if (!open || (ws && ws !== open)) return;
        socket.current = null;
        closeWhenSent(open);
      },
    };
    return {
      get type() {
        return latest.current.type;
      },
      get payload() {
        return latest.current.payload;
      },
      alive,
      setError,
      setSuccess,
      clearTexts: () => {
        setError(null);
        setSuccess(null);
      },
      importEnvelope: (envelope, beforeImport) => {
        const outcome = checkEnvelope(latest.current.type, envelope, latest.current.checkImport);
        if (!outcome.ok) {
          setError(outcome.error);
          return false;
        }
        beforeImport?.();
        latest.current.onImport(outcome.data);
        return true;
      },
      relay,
    };
  }, []);

  useEffect(() => {
    alive.current = true;
    return () => {
      // However the dialog goes away, nothing it started may keep running.
      alive.current = false;
      quietCall(beamStopShare);
      quietCall(beamStopListening);
      ctx.relay.close();
    };
  }, [ctx]);

  const switchTab = (v: string) => {
    setTab(v);
    setError(null);
    setSuccess(null);
  };

  const mediumButton = (m: Medium, label: string) => (
    <button
      type="button"
      aria-pressed={medium === m}
      onClick={() => setMedium(m)}
      className={classNames(
        "flex-1 rounded-[calc(var(--radius)-2px)] px-3 py-1.5 text-xs font-medium transition",
        "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        medium === m ? "bg-card text-on-surface shadow-sm" : "text-on-surface-variant hover:text-on-surface",
      )}
    >
      {label}
    </button>
  );

  const typeBadge = props.type === "connections" ? t("beam.badgeConnections") : t("beam.badgeDiagnostics");

  return (
    <Dialog
      layer="dialog"
      onClose={props.onClose}
      backdropClassName="bg-black/50 p-4 backdrop-blur-sm select-none"
      aria-labelledby={titleId}
      className={classNames(cardClassName(true), "flex max-h-[90vh] w-full max-w-lg flex-col overflow-hidden")}
    >
      <div className="flex items-center gap-3 border-b border-border/60 px-5 py-4">
        <Radio className="size-5 text-primary" aria-hidden="true" />
        <h2 id={titleId} className="text-base font-semibold text-on-surface">
          {t("beam.title")}
        </h2>
        <Badge variant="secondary">{typeBadge}</Badge>
        <Button variant="ghost" size="icon-sm" className="ml-auto" aria-label={t("beam.closeButton")} onClick={props.onClose}>
          <X aria-hidden="true" />
        </Button>
      </div>

      <div className="flex flex-col gap-4 overflow-y-auto px-5 py-4">
        <Tabs value={tab} onValueChange={switchTab}>
          <TabList>
            <Tab value="share">{t("beam.shareTab")}</Tab>
            <Tab value="receive">{t("beam.receiveTab")}</Tab>
          </TabList>
          <div className="mt-4 flex gap-1 rounded-[var(--radius)] bg-surface-container p-1">
            {mediumButton("local", t("beam.localMedium"))}
            {mediumButton("remote", t("beam.remoteMedium"))}
          </div>
          {error && <ErrorNote className="mt-4" message={error} />}
          {success && (
            <Card role="status" className="mt-4 flex items-center gap-2 border-l-2 border-success/60 bg-success/5 p-4">
              <CheckCircle2 className="size-4 shrink-0 text-success" aria-hidden="true" />
              <p className="text-sm text-success">{success}</p>
            </Card>
          )}
          <div className="mt-4">
            <TabPanel value="share">
              <div hidden={medium !== "local"}>
                <LocalShareView ctx={ctx} />
              </div>
              <div hidden={medium !== "remote"}>
                <RemoteShareView ctx={ctx} />
              </div>
            </TabPanel>
            <TabPanel value="receive">
              <div hidden={medium !== "local"}>
                <LocalReceiveView ctx={ctx} visible={tab === "receive" && medium === "local"} />
              </div>
              <div hidden={medium !== "remote"}>
                <RemoteReceiveView ctx={ctx} visible={tab === "receive" && medium === "remote"} />
              </div>
            </TabPanel>
          </div>
        </Tabs>
      </div>

      <div className="flex justify-end border-t border-border/60 px-5 py-3">
        <Button variant="secondary" onClick={props.onClose}>
          {t("beam.closeButton")}
        </Button>
      </div>
    </Dialog>
  );
}
