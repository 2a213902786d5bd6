import { useEffect, useState } from "react";
import { Download, LoaderCircle } from "lucide-react";
import { errorText, isDesktopShell } from "../../lib/bridge";
import { APP_VERSION } from "../../lib/version";
import { Button } from "../../kit";
import { Dialog } from "../../kit/Dialog";
import { checkForUpdate, installAndRelaunch, isUpdaterUnavailable, type UpdateDescriptor } from "./updater";

/** Asks once per start whether a newer release exists and offers it. */
export function UpdatePrompt() {
  const [open, setOpen] = useState(false);
  const [update, setUpdate] = useState<UpdateDescriptor | null>(null);
  const [installing, setInstalling] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let gone = false;
    checkForUpdate()
      .then((found) => {
        if (gone || !found) return;
        setUpdate(found);
        setOpen(true);
      })
      .catch((e) => {
        if (!isUpdaterUnavailable(e)) console.warn("Failed to check for updates on startup:", errorText(e));
      });
    return () => {
      gone = true;
    };
  }, []);

  if (!open || !update) return null;

  const install = async () => {
    setInstalling(true);
    setError(null);
    try {
      await installAndRelaunch(update);
    } catch (e) {
      setInstalling(false);
      setError(errorText(e));
    }
  };

  return (
    <Dialog
      layer="updatePrompt"
      onClose={installing ? undefined : () => setOpen(false)}
      backdropClassName="animate-[fade-in_0.2s_ease-out] bg-black/60 p-6 backdrop-blur-[4px] select-none"
      aria-labelledby="vx-update-title"
      className="flex w-full max-w-[28rem] flex-col gap-4 rounded-xl border border-border bg-card p-6 shadow-xl"
    >
      <div className="flex items-center gap-2">
        <Download className="size-5 animate-pulse text-primary" aria-hidden="true" />
        <h2 id="vx-update-title" className="text-base font-semibold text-text-heading">
          Update Available
        </h2>
      </div>
      <p className="text-sm text-on-surface-variant">
        Version <span className="font-mono font-semibold text-on-surface">v{update.version}</span> is available. You are running{" "}
        <span className="font-mono text-muted-foreground">v{APP_VERSION}</span>. The app will relaunch automatically after installing.
      </p>
      {error && (
        <pre
          role="alert"
          className="rounded-md border border-destructive/20 bg-destructive/10 p-2 font-mono text-xs whitespace-pre-wrap text-destructive"
        >
          {error}
        </pre>
      )}
      <div className="flex justify-end gap-3">
        <Button size="sm" variant="ghost" disabled={installing} onClick={() => setOpen(false)}>
          Later
        </Button>
        <Button size="sm" disabled={installing} onClick={() => void install()}>
          {installing ? (
            <>
              <LoaderCircle className="animate-spin" /> Installing…
            </>
          ) : (
            "Update & Relaunch"
          )}
        </Button>
      </div>
    </Dialog>
  );
}
