import { Radio, Wifi } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { message } from "../../i18n/message";
import { isDesktopShell, rawErrorText } from "../../lib/bridge";
import { beamStartShare, beamStopShare } from "./commands";
import { onShareEnded } from "./events";
import { generatePasscode } from "../../lib/cipher/payloadCipher";
import { Button } from "../../kit";
import { quietCall, type BeamContext } from "./context";
import { sealEnvelope } from "./envelope";
import { PasscodeDisplay, ViewIntro } from "./parts";
import { PORT_PREFIX, SHARE_NAME } from "./texts";

const NO_ANNOUNCE = "cannot announce the share on this network";

export function LocalShareView({ ctx }: { ctx: BeamContext }) {
  const { t } = useTranslation("common");
  const [share, setShare] = useState<{ passcode: string; port: number } | null>(null);
  const [starting, setStarting] = useState(false);
  const port = share?.port;

  // The back end says when the payload was pulled or the share ended: the
  // passcode panel must not stay up for a share that is gone.
  useEffect(() => {
    if (port === undefined || !isDesktopShell()) return;
    let dropped = false;
    let off: (() => void) | null = null;
    onShareEnded((end) => {
      if (end.port !== port || dropped) return;
      setShare(null);
      if (end.delivered) ctx.setSuccess(message("beam.share.local.delivered"));
      else ctx.setError(message("beam.share.local.ended"));
    })
      .then((unlisten) => {
        if (dropped) unlisten();
        else off = unlisten;
      })
      .catch(() => {});
    return () => {
      dropped = true;
      off?.();
    };
  }, [port, ctx, t]);

  const start = async () => {
    ctx.clearTexts();
    setStarting(true);
    try {
      const passcode = generatePasscode();
      const sealed = await sealEnvelope(ctx.type, ctx.payload, passcode);
      if (!ctx.alive.current || !isDesktopShell()) return;
      const port = await beamStartShare({ payload: sealed, name: SHARE_NAME });
      // Closed while the share was starting: it must not outlive the dialog.
      if (!ctx.alive.current) return quietCall(beamStopShare);
      setShare({ passcode, port });
    } catch (e) {
      if (!ctx.alive.current) return;
      // The back end refuses a share no receiver could hear; say why in the user's words.
      ctx.setError(rawErrorText(e).startsWith(NO_ANNOUNCE) ? message("beam.share.local.noAnnounce") : (e ?? String(e)));
    } finally {
      if (ctx.alive.current) setStarting(false);
    }
  };

  const stop = () => {
    setShare(null);
    quietCall(beamStopShare);
  };

  const description =
    ctx.type === "connections" ? t("beam.share.local.idleDescriptionConnections") : t("beam.share.local.idleDescriptionDiagnostics");

  if (share) {
    return (
      <div className="flex flex-col items-center gap-4">
        <ViewIntro icon={Radio} title={t("beam.share.local.activeTitle")} description={t("beam.share.local.activeDescription")} />
        <PasscodeDisplay passcode={share.passcode} />
        <p className="font-mono text-sm text-on-surface-variant">
          {PORT_PREFIX}
          {share.port}
        </p>
        <Button variant="destructive" onClick={stop}>
          {t("beam.share.local.stopSharing")}
        </Button>
      </div>
    );
  }
  return (
    <div className="flex flex-col items-center gap-4">
      <ViewIntro icon={Wifi} title={t("beam.share.local.idleTitle")} description={description} />
      <Button loading={starting} onClick={start}>
        {t("beam.share.local.startButton")}
      </Button>
    </div>
  );
}
