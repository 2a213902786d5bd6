import { useEffect } from "react";
import type { CheckSession } from "./checkLink";
import { startCheckLinkIntake } from "./checkLinkIntake";
import { RemoteCheckStore } from "./store";
import type { RemoteTools } from "./types";
import { WorkerPanel } from "./WorkerPanel";

function open(session: CheckSession): void {
  const st = RemoteCheckStore.getState();
  // The same link may come twice (launch list and event, or two listeners): load it once.
  const shown = st.workerSession;
  if (st.workerPanelOpen && st.workerPhase === "loading" && shown?.id === session.id && shown.key === session.key) return;
  st.openWorkerPanel(session);
}

/** Check links from the launch URLs and from later openings. */
export function useCheckLinkIntake(): void {
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    void startCheckLinkIntake(open).then((f) => {
      if (gone) f();
      else stop = f;
    });
    return () => {
      gone = true;
      stop?.();
    };
  }, []);
}

/** The worker panel over the whole window while it is open; `tools` run the checks a request asks for. */
export function RemoteCheckHost({ tools }: { tools: RemoteTools }) {
  useCheckLinkIntake();
  const open = RemoteCheckStore((s) => s.workerPanelOpen);
  const session = RemoteCheckStore((s) => s.workerSession);
  if (!open) return null;
  return <WorkerPanel initialSession={session} onClose={RemoteCheckStore.getState().closeWorkerPanel} tools={tools} />;
}
