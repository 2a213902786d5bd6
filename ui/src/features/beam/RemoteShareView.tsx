import { Globe, LoaderCircle } from "lucide-react";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { generatePasscode } from "../../lib/cipher/payloadCipher";
import { Button } from "../../kit";
import type { BeamContext } from "./context";
import { sealEnvelope } from "./envelope";
import { PasscodeDisplay, ViewIntro } from "./parts";
import { channelName, closeWhenSent, parseRelayMessage } from "./relay";
import { REMOTE_SENT, REMOTE_SOCKET_ERROR } from "./texts";

type Status = "preparingStatus" | "waitingStatus" | "sendingStatus";

export function RemoteShareView({ ctx }: { ctx: BeamContext }) {
  const { t } = useTranslation("common");
  const [passcode, setPasscode] = useState<string | null>(null);
  const [status, setStatus] = useState<Status | null>(null);
  // The attempt in progress; a cancelled or replaced one falls silent.
  const current = useRef<{ ws: WebSocket | null } | null>(null);

  const start = async () => {
    ctx.clearTexts();
    setStatus("preparingStatus");
    ctx.relay.close();
    const run: { ws: WebSocket | null } = { ws: null };
    current.current = run;
    const live = () => ctx.alive.current && current.current === run;
    try {
      const code = generatePasscode();
      setPasscode(code);
      const channel = await channelName(code);
      const sealed = await sealEnvelope(ctx.type, ctx.payload, code);
      if (!live()) return;
      const ws = ctx.relay.open(channel);
      run.ws = ws;
      const end = () => {
        current.current = null;
        setStatus(null);
      };
      ws.onopen = () => {
        if (live()) setStatus("waitingStatus");
      };
      ws.onmessage = (e) => {
        if (!live()) return;
        const msg = parseRelayMessage(e.data);
        if (msg?.action === "ready") {
          ws.send(JSON.stringify({ action: "payload", data: sealed }));
          setStatus("sendingStatus");
        } else if (msg?.action === "success") {
          ctx.setSuccess(REMOTE_SENT);
          end();
          closeWhenSent(ws);
        }
      };
      ws.onerror = () => {
        if (!live()) return;
        ctx.setError(REMOTE_SOCKET_ERROR);
        end();
      };
      ws.onclose = () => {
        if (live()) end();
      };
    } catch (e) {
      if (!live()) return;
      ctx.setError(e ?? String(e));
      current.current = null;
      setStatus(null);
    }
  };

  const cancel = () => {
    const run = current.current;
    current.current = null;
    if (run?.ws) ctx.relay.close(run.ws);
    setStatus(null);
  };

  if (status) {
    return (
      <div className="flex flex-col items-center gap-4">
        <LoaderCircle className="size-8 animate-spin text-primary" aria-hidden="true" />
        {passcode && <PasscodeDisplay passcode={passcode} />}
        <p role="status" className="text-center text-sm text-on-surface-variant">
          {t(`beam.share.remote.${status}`)}
        </p>
        <Button variant="outline" onClick={cancel}>
          {t("beam.cancelButton")}
        </Button>
      </div>
    );
  }
  return (
    <div className="flex flex-col items-center gap-4">
      <ViewIntro icon={Globe} title={t("beam.share.remote.idleTitle")} description={t("beam.share.remote.idleDescription")} />
      <Button onClick={start}>{t("beam.share.remote.connectButton")}</Button>
    </div>
  );
}
