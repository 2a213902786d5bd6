import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Check, Copy, Download, FileText, Pin, RotateCw, Send } from "lucide-react";
import { failureInEnglish } from "../../i18n/failure";
import { Button } from "../../kit";
import { copyText, printPage, saveText } from "../../lib/files";
import { SpeedTestStore } from "../../lib/speed/store";
import { buildHealthMarkdown, exportFileName } from "../../features/health/markdown";
import { HealthStore } from "../../features/health/store";

export const COPY_CONFIRM_MS = 2000;

/** What the row says after an action; a failed save carries its reason as it came. */
export type Message = "saved" | { saveFailed: unknown } | "copyFailed" | "baselineSaved" | null;

export function currentMarkdown(): string {
  const { report } = HealthStore.getState();
  const s = SpeedTestStore.getState();
  return report ? buildHealthMarkdown(report, s.result, s.phase, s.error === null ? null : failureInEnglish(s.error), new Date()) : "";
}

export function ActionRow({ onScan, onBeam, onMessage }: { onScan: () => void; onBeam: () => void; onMessage: (m: Message) => void }) {
  const { t } = useTranslation();
  const report = HealthStore((s) => s.report);
  const baseline = HealthStore((s) => s.baseline);
  const [copied, setCopied] = useState(false);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (copyTimer.current && clearTimeout(copyTimer.current)), []);

  const copy = async () => {
    try {
      await copyText(currentMarkdown());
      setCopied(true);
      if (copyTimer.current) clearTimeout(copyTimer.current);
      copyTimer.current = setTimeout(() => setCopied(false), COPY_CONFIRM_MS);
    } catch {
      onMessage("copyFailed");
    }
  };
  const exportFile = async () => {
    try {
      const saved = await saveText(exportFileName(new Date()), currentMarkdown(), {
        title: t("health.saveTitles.report"),
        mime: "text/markdown;charset=utf-8",
      });
      onMessage(saved ? "saved" : null);
    } catch (e) {
      onMessage({ saveFailed: e ?? String(e) });
    }
  };
  const print = async () => {
    try {
      await printPage();
    } catch {
      // the print dialog reports its own problems
    }
  };
  return (
    <div className="flex flex-wrap gap-2 print:hidden">
      <Button variant="outline" size="sm" onClick={onScan}>
        <RotateCw aria-hidden="true" />
        {t("health.actions.runAgain")}
      </Button>
      <Button variant="outline" size="sm" onClick={onBeam}>
        <Send aria-hidden="true" />
        {t("health.actions.beam")}
      </Button>
      <Button variant="outline" size="sm" disabled={!report} onClick={() => void copy()}>
        {copied ? <Check aria-hidden="true" /> : <Copy aria-hidden="true" />}
        {copied ? t("health.actions.copied") : t("health.actions.copy")}
      </Button>
      <Button variant="outline" size="sm" disabled={!report} onClick={() => void exportFile()}>
        <Download aria-hidden="true" />
        {t("health.actions.export")}
      </Button>
      <Button variant="outline" size="sm" onClick={() => void print()}>
        <FileText aria-hidden="true" />
        {t("health.actions.pdf")}
      </Button>
      <Button
        variant="outline"
        size="sm"
        disabled={!report}
        title={t("health.actions.baselineHint")}
        onClick={() => {
          HealthStore.getState().saveBaseline();
          onMessage("baselineSaved");
        }}
      >
        <Pin aria-hidden="true" />
        {baseline ? t("health.actions.updateBaseline") : t("health.actions.saveBaseline")}
      </Button>
    </div>
  );
}
