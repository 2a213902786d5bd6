import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { CardDialog } from "../../kit";

/** Where the program serves the licences of what it bundles (the package's copyright file). */
export const NOTICES_URL = "/third-party-notices.txt";

type Notices = { state: "loading" } | { state: "done"; text: string } | { state: "error"; failure: unknown };

function NoticesDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation("common");
  const [notices, setNotices] = useState<Notices>({ state: "loading" });
  useEffect(() => {
    let live = true;
    fetch(NOTICES_URL)
      .then(async (r) => {
        if (!r.ok) throw new Error(`HTTP ${r.status}`);
        const text = await r.text();
        if (live) setNotices({ state: "done", text });
      })
      .catch((e: unknown) => live && setNotices({ state: "error", failure: e ?? String(e) }));
    return () => {
      live = false;
    };
  }, []);
  return (
    <CardDialog
      layer="pageDialog"
      aria-label={t("settings.thirdPartyNotices")}
      closeLabel={t("settings.closeNotices")}
      onClose={onClose}
      className="flex max-h-[85vh] max-w-3xl flex-col gap-3"
      backdropClassName="bg-black/60 p-6 backdrop-blur-[4px]"
    >
      <h2 className="text-base font-semibold text-text-heading">{t("settings.thirdPartyNotices")}</h2>
      {notices.state === "loading" && <p className="text-sm text-on-surface-variant">{t("settings.noticesLoading")}</p>}
      {notices.state === "error" && (
        <p role="alert" className="text-sm text-destructive">
          {t("settings.noticesFailed", { error: failureText(notices.failure, t) })}
        </p>
      )}
      {notices.state === "done" && (
        <pre className="min-h-0 flex-1 overflow-auto rounded-md bg-surface-container p-3 font-mono text-xs whitespace-pre-wrap select-text">
          {notices.text}
        </pre>
      )}
    </CardDialog>
  );
}

/** The About card's link to the licences of the libraries and fonts the program bundles. */
export function ThirdPartyNoticesLink() {
  const { t } = useTranslation("common");
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="self-start text-xs text-primary underline underline-offset-2" onClick={() => setOpen(true)}>
        {t("settings.thirdPartyNotices")}
      </button>
      {open && <NoticesDialog onClose={() => setOpen(false)} />}
    </>
  );
}
