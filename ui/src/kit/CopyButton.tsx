import { useEffect, useRef, useState } from "react";
import { Check, Copy } from "lucide-react";
import { useTranslation } from "react-i18next";
import { classNames } from "./classNames";

/** Copies through the web view's clipboard; a refused write is ignored. A long value can come from a function, read on the press. */
export function CopyButton({ value, className }: { value: string | (() => string); className?: string }) {
  const { t } = useTranslation("common");
  const [copied, setCopied] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const onClick = async () => {
    try {
      await navigator.clipboard.writeText(typeof value === "function" ? value() : value);
    } catch {
      return;
    }
    setCopied(true);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setCopied(false), 1200);
  };

  return (
    <button
      type="button"
      title={t("copyButton.title")}
      aria-label={t("copyButton.ariaLabel")}
      onClick={onClick}
      className={classNames(
        "group inline-flex size-7 items-center justify-center rounded-[10px] transition hover:bg-surface-container-high",
        "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        className,
      )}
    >
      {copied ? (
        <Check className="size-3.5 text-success" data-testid="copy-done" aria-hidden="true" />
      ) : (
        <Copy className="size-3.5 text-muted-foreground group-hover:text-on-surface" aria-hidden="true" />
      )}
    </button>
  );
}
