import { useEffect } from "react";
import { isDesktopShell, listenEvent, rawInvoke } from "../../frame/bridge";
import { parseCheckLink, type CheckSession } from "./checkLink";
import { RemoteCheckStore } from "./store";
import { WorkerPanel } from "./WorkerPanel";

function firstSession(urls: unknown): CheckSession | null {
  const list = Array.isArray(urls) ? urls : typeof urls === "string" ? [urls] : [];
  for (const u of list) {
    const s = typeof u === "string" ? parseCheckLink(u) : null;
    if (s) return s;
  }
  return null;
}

function open(session: CheckSession | null): void {
  if (!session) return;
  const st = RemoteCheckStore.getState();
  // The same link may come twice (launch list and event, or two listeners): load it once.
  const shown = st.workerSession;
  if (st.workerPanelOpen && st.workerPhase === "loading" && shown?.id === session.id && shown.key === session.key)
    return;
  st.openWorkerPanel(session);
}

/** Check links from the launch URLs and from later openings. */
export function useCheckLinkIntake(): void {
  useEffect(() => {
    if (!isDesktopShell()) return;
    let stop: (() => void) | null = null;
    let gone = false;
    rawInvoke<unknown>("shell:deep_link:get_current")
      .then((urls) => {
        if (!gone) open(firstSession(urls));
      })
      .catch(() => undefined);
    listenEvent<unknown>("deep-link://new-url", ({ payload }) => open(firstSession(payload)))
      .then((unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      })
      .catch(() => undefined);
    return () => {
      gone = true;
      stop?.();
    };
  }, []);
}

/** The worker panel over the whole window while it is open. */
export function RemoteCheckHost() {
  useCheckLinkIntake();
  const open = RemoteCheckStore((s) => s.workerPanelOpen);
  const session = RemoteCheckStore((s) => s.workerSession);
  if (!open) return null;
  return <WorkerPanel initialSession={session} onClose={RemoteCheckStore.getState().closeWorkerPanel} />;
}
