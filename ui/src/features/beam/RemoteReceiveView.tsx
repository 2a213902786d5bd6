import { KeyRound, LoaderCircle } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { BeamContext } from "./context";
import { openEnvelope } from "./envelope";
import { PasscodeForm, ViewIntro } from "./parts";
import { channelName, closeWhenSent, parseRelayMessage } from "./relay";
import { REMOTE_CONNECT_FAILED, REMOTE_DECRYPT_FAILED, REMOTE_IMPORTED } from "./texts";

export function RemoteReceiveView({ ctx, visible }: { ctx: BeamContext; visible: boolean }) {
  const { t } = useTranslation("common");
  const [passcode, setPasscode] = useState("");
  const [fetching, setFetching] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const current = useRef<object | null>(null);

  useEffect(() => {
    if (visible && !fetching) field.current?.focus();
  }, [visible, fetching]);

  const receive = async () => {
    const code = passcode.trim();
    if (code === "") return;
    ctx.clearTexts();
    setFetching(true);
    ctx.relay.close();
    const run = {};
    current.current = run;
    const live = () => ctx.alive.current && current.current === run;
    try {
      const channel = await channelName(code);
      if (!live()) return;
      const ws = ctx.relay.open(channel);
      let payloadSeen = false;
      const end = (error?: string) => {
        current.current = null;
        if (error) ctx.setError(error);
        setFetching(false);
      };
      ws.onopen = () => {
        if (live()) ws.send(JSON.stringify({ action: "ready" }));
      };
      ws.onmessage = async (e) => {
        if (!live() || payloadSeen) return;
        const msg = parseRelayMessage(e.data);
        if (msg === null) {
          end(REMOTE_DECRYPT_FAILED);
          return closeWhenSent(ws);
        }
        if (msg.action !== "payload") return;
        payloadSeen = true;
        let envelope: unknown;
        try {
          envelope = await openEnvelope(typeof msg.data === "string" ? msg.data : "", code);
        } catch {
          if (!live()) return;
          end(REMOTE_DECRYPT_FAILED);
          return closeWhenSent(ws);
        }
        if (!live()) return;
        // "success" goes out before the import: an opener that closes the dialog on import
        // also closes this connection, and the sender would wait for ever.
        const ok = ctx.importEnvelope(envelope, () => ws.send(JSON.stringify({ action: "success" })));
        if (ok) ctx.setSuccess(REMOTE_IMPORTED);
        end();
        closeWhenSent(ws);
      };
      ws.onerror = () => {
        if (live()) end(REMOTE_CONNECT_FAILED);
      };
      ws.onclose = () => {
        // A relay that hangs up before any payload: stop waiting instead of fetching for ever.
        if (live() && !payloadSeen) end(REMOTE_CONNECT_FAILED);
      };
    } catch (e) {
      if (!live()) return;
      current.current = null;
      ctx.setError(e ?? String(e));
      setFetching(false);
    }
  };

  if (fetching) {
    return (
      <div className="flex flex-col items-center gap-4">
        <ViewIntro
          icon={LoaderCircle}
          spin
          title={t("beam.receive.remote.fetchingTitle")}
          description={t("beam.receive.remote.fetchingDescription")}
        />
      </div>
    );
  }
  return (
    <div className="flex flex-col items-center gap-4">
      <ViewIntro
        icon={KeyRound}
        title={t("beam.receive.remote.enterPasscodeTitle")}
        description={t("beam.receive.remote.enterPasscodeDescription")}
      />
      <PasscodeForm
        ref={field}
        centred
        value={passcode}
        onChange={setPasscode}
        onSubmit={receive}
        busy={false}
        submitLabel={t("beam.receiveTab")}
      />
    </div>
  );
}
