import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Check, Copy, Download } from "lucide-react";
import { Button, Card, Field, Input, Segmented, Select, Textarea, useKept } from "../../kit";
import { SaveNote, useSave } from "../../features/runs/save";
import { wifiQrPayload } from "./lib/generate";
import { copyPng, dataUrlBytes, EXPORT_COLOURS, PREVIEW, renderQr, savePng } from "./qrImage";

type Mode = "text" | "url" | "wifi";

export function QrTab() {
  const { t } = useTranslation();
  const [mode, setMode] = useKept<Mode>("tools.qr.mode", "text");
  const [text, setText] = useKept("tools.qr.text", "");
  const [url, setUrl] = useKept("tools.qr.url", "");
  const [ssid, setSsid] = useKept("tools.qr.ssid", "");
  const [password, setPassword] = useKept("tools.qr.password", "");
  const [security, setSecurity] = useKept("tools.qr.security", "WPA");
  const [preview, setPreview] = useState<{ for: string; src: string | null } | null>(null);
  const [copied, setCopied] = useState(false);
  const { outcome: saved, save, clear: clearError } = useSave();
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const payload = mode === "wifi" ? (ssid.trim() ? wifiQrPayload(ssid, password, security) : "") : mode === "url" ? url : text;
  const empty = payload.trim() === "";

  useEffect(() => {
    if (empty) return;
    let live = true;
    renderQr(payload, PREVIEW).then(
      (src) => live && setPreview({ for: payload, src }),
      () => live && setPreview({ for: payload, src: null }),
    );
    return () => {
      live = false;
    };
  }, [payload, empty]);

  const exportBytes = async (width: number) => dataUrlBytes(await renderQr(payload, { width, ...EXPORT_COLOURS }));

  const onCopy = async () => {
    clearError();
    let ok = false;
    try {
      ok = await copyPng(await exportBytes(512));
    } catch {
      ok = false;
    }
    if (!ok) {
      try {
        await navigator.clipboard.writeText(payload);
      } catch {
        // nothing more to try
      }
    }
    setCopied(true);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setCopied(false), 2000);
  };

  const onSave = () => save(async () => savePng(await exportBytes(1024), "qrcode.png", t("tools.saveTitles.qr"), t("tools.qr.pngImage")));

  const shown = preview && preview.for === payload ? preview : null;
  const caption = mode === "wifi" ? t("tools.qr.wifiCaption", { ssid }) : payload.length > 60 ? `${payload.slice(0, 60)}…` : payload;

  return (
    <div className="grid gap-4 md:grid-cols-[1fr_auto]">
      <Card className="flex flex-col gap-3 p-5">
        <Segmented
          className="self-start"
          value={mode}
          options={(["text", "url", "wifi"] as const).map((m) => ({ value: m, label: t(`tools.qr.${m}`) }))}
          onChange={setMode}
        />
        {mode === "text" && (
          <Textarea
            rows={6}
            aria-label={t("tools.qr.text")}
            value={text}
            placeholder={t("tools.qr.placeholder")}
            onChange={(e) => setText(e.target.value)}
          />
        )}
        {mode === "url" && (
          <Textarea
            rows={3}
            aria-label={t("tools.qr.url")}
            value={url}
            placeholder="https://example.com"
            onChange={(e) => setUrl(e.target.value)}
          />
        )}
        {mode === "wifi" && (
          <div className="grid gap-3">
            <Field label={t("tools.qr.ssid")}>
              <Input value={ssid} onChange={(e) => setSsid(e.target.value)} />
            </Field>
            <Field label={t("tools.qr.password")}>
              <Input type="password" value={password} onChange={(e) => setPassword(e.target.value)} autoComplete="off" />
            </Field>
            <Field label={t("tools.qr.security")}>
              <Select value={security} onChange={(e) => setSecurity(e.target.value)}>
                <option value="WPA">{t("tools.qr.wpa")}</option>
                <option value="WEP">{t("tools.qr.wep")}</option>
                <option value="nopass">{t("tools.qr.open")}</option>
              </Select>
            </Field>
          </div>
        )}
        {payload.length > 500 && (
          <p role="status" className="text-sm text-warning">
            {t("tools.qr.long", { count: payload.length })}
          </p>
        )}
      </Card>
      <Card className="flex w-72 flex-col items-center gap-3 p-5">
        <div className="flex size-[208px] items-center justify-center rounded-xl bg-white">
          {empty ? (
            <p className="px-4 text-center text-sm text-muted-foreground">
              {mode === "wifi" ? t("tools.qr.emptyWifi") : t("tools.qr.empty")}
            </p>
          ) : shown?.src ? (
            <img src={shown.src} width={208} height={208} alt={caption} />
          ) : shown ? (
            <p className="px-4 text-center text-sm text-destructive">{t("tools.qr.renderFailed")}</p>
          ) : null}
        </div>
        {!empty && <p className="max-w-full text-center text-xs break-all text-on-surface-variant">{caption}</p>}
        <div className="flex w-full flex-wrap justify-center gap-2">
          <Button variant="outline" size="sm" disabled={empty} onClick={onCopy}>
            {copied ? <Check aria-hidden="true" /> : <Copy aria-hidden="true" />}
            {copied ? t("tools.qr.copied") : t("tools.qr.copy")}
          </Button>
          <Button size="sm" disabled={empty} onClick={() => void onSave()}>
            <Download aria-hidden="true" />
            {t("tools.qr.save")}
          </Button>
        </div>
        <SaveNote outcome={saved} />
      </Card>
    </div>
  );
}
