import { Radar, Search } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { message } from "../../i18n/message";
import { isDesktopShell } from "../../lib/bridge";
import { beamListenNearby, beamPullPayload, beamStopListening } from "./commands";
import { onShareHeard, type HeardShare } from "./events";
import { Button, StatusDot } from "../../kit";
import { quietCall, type BeamContext } from "./context";
import { openEnvelope } from "./envelope";
import { PasscodeForm, ViewIntro } from "./parts";
import { NEARBY_DECRYPT_FAILED, NEARBY_IMPORTED } from "./texts";

export function LocalReceiveView({ ctx, visible }: { ctx: BeamContext; visible: boolean }) {
  const { t } = useTranslation("common");
  const [scanning, setScanning] = useState(false);
  const [shares, setShares] = useState<HeardShare[]>([]);
  const [selected, setSelected] = useState<HeardShare | null>(null);
  const [passcode, setPasscode] = useState("");
  const [pulling, setPulling] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!scanning || !isDesktopShell()) return;
    let dropped = false;
    let off: (() => void) | null = null;
    onShareHeard(({ name, ip, port }) => {
      const heard = { name, ip, port };
      setShares((list) => (list.some((s) => s.ip === heard.ip && s.port === heard.port) ? list : [...list, heard]));
    })
      .then((unlisten) => {
        if (dropped) return unlisten();
        off = unlisten;
        // Listen only once the subscription stands, so no announcement is missed.
        return beamListenNearby().then(
          () => {},
          (e) => {
            if (!dropped) ctx.setError(e ?? String(e));
          },
        );
      })
      .catch((e) => {
        if (!dropped) ctx.setError(e ?? String(e));
      });
    return () => {
      dropped = true;
      off?.();
    };
  }, [scanning, ctx]);

  useEffect(() => {
    if (visible && selected) field.current?.focus();
  }, [visible, selected]);

  const startScan = () => {
    setShares([]);
    setSelected(null);
    setPasscode("");
    ctx.clearTexts();
    setScanning(true);
  };

  const stopScan = () => {
    setSelected(null);
    setPasscode("");
    setScanning(false);
    quietCall(beamStopListening);
  };

  const pull = async () => {
    if (!selected || passcode.trim() === "") return;
    if (!isDesktopShell()) return ctx.setError(message("beam.notInApp"));
    ctx.clearTexts();
    setPulling(true);
    try {
      const sealed = await beamPullPayload({ ip: selected.ip, port: selected.port });
      let envelope: unknown;
      try {
        envelope = await openEnvelope(String(sealed), passcode.trim());
      } catch {
        throw new Error(NEARBY_DECRYPT_FAILED);
      }
      if (!ctx.alive.current) return;
      if (ctx.importEnvelope(envelope)) {
        ctx.setSuccess(NEARBY_IMPORTED);
        setSelected(null);
        setPasscode("");
      }
    } catch (e) {
      if (ctx.alive.current) ctx.setError(e ?? String(e));
    } finally {
      if (ctx.alive.current) setPulling(false);
    }
  };

  if (!scanning) {
    return (
      <div className="flex flex-col items-center gap-4">
        <ViewIntro icon={Search} title={t("beam.receive.local.idleTitle")} description={t("beam.receive.local.idleDescription")} />
        <Button onClick={startScan}>{t("beam.receive.local.scanButton")}</Button>
      </div>
    );
  }

  if (selected) {
    return (
      <div className="flex flex-col items-center gap-4">
        <div className="text-center">
          <p className="font-semibold text-on-surface">{selected.name}</p>
          <p className="font-mono text-xs text-on-surface-variant">
            {selected.ip}:{selected.port}
          </p>
        </div>
        <p className="max-w-[26rem] text-center text-sm text-on-surface-variant">{t("beam.receive.local.passcodePrompt")}</p>
        <PasscodeForm
          ref={field}
          value={passcode}
          onChange={setPasscode}
          onSubmit={pull}
          busy={pulling}
          submitLabel={t("beam.receive.local.pullButton")}
        />
        <Button variant="ghost" size="sm" disabled={pulling} onClick={() => (setSelected(null), setPasscode(""))}>
          {t("beam.receive.local.backToList")}
        </Button>
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between gap-3">
        <span className="flex items-center gap-2 text-sm font-medium text-on-surface">
          <StatusDot status="live" pulse />
          <Radar className="size-4 text-primary" aria-hidden="true" />
          {t("beam.receive.local.scanningLabel")}
        </span>
        <Button variant="outline" size="sm" onClick={stopScan}>
          {t("beam.receive.local.stopScan")}
        </Button>
      </div>
      <div className="max-h-[180px] overflow-y-auto" data-testid="beam-heard-list">
        {shares.length === 0 ? (
          <p className="py-6 text-center text-sm text-on-surface-variant">{t("beam.receive.local.noBeamsDetected")}</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {shares.map((s) => (
              <li
                key={`${s.ip}:${s.port}`}
                className="flex items-center justify-between gap-3 rounded-[var(--radius)] bg-surface-container p-3"
              >
                <div className="min-w-0">
                  <p className="truncate text-sm font-medium text-on-surface">{s.name}</p>
                  <p className="font-mono text-xs text-on-surface-variant">
                    {s.ip}:{s.port}
                  </p>
                </div>
                <Button size="sm" variant="secondary" onClick={() => (setSelected(s), setPasscode(""))}>
                  {t("beam.receive.local.pullButton")}
                </Button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
