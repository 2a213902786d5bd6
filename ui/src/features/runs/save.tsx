import { useCallback, useRef, useState } from "react";
import { CheckCircle2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { classNames } from "../../kit";

/** How the last save went: written, or its failure as it came (worded when shown). */
export type SaveOutcome = { saved: true } | { saved: false; failure: unknown } | null;

/**
 * Runs a save and keeps how it went, for a page to say so. The work answers false when the
 * user closed the dialog without saving: nothing is said then.
 */
export function useSave() {
  const [outcome, setOutcome] = useState<SaveOutcome>(null);
  const newest = useRef(0);
  const save = useCallback(async (work: () => Promise<boolean | void>) => {
    const mine = ++newest.current;
    setOutcome(null);
    try {
      const saved = await work();
      if (mine === newest.current) setOutcome(saved === false ? null : { saved: true });
    } catch (e) {
      if (mine === newest.current) setOutcome({ saved: false, failure: e ?? String(e) });
    }
  }, []);
  const clear = useCallback(() => setOutcome(null), []);
  return { outcome, save, clear };
}

/** Says whether the last save worked, and why not when it did not, in the page's language. */
export function SaveNote({ outcome, className }: { outcome: SaveOutcome; className?: string }) {
  const { t } = useTranslation("common");
  if (outcome === null) return null;
  if (outcome.saved)
    return (
      <p role="status" className={classNames("flex items-center gap-1.5 text-sm text-success", className)}>
        <CheckCircle2 className="size-4 shrink-0" aria-hidden="true" />
        {t("saveNote.saved")}
      </p>
    );
  return (
    <p role="alert" className={classNames("min-w-0 text-sm text-destructive [overflow-wrap:anywhere]", className)}>
      {t("saveNote.failed", { reason: failureText(outcome.failure, t) })}
    </p>
  );
}
