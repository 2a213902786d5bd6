import { useNavigate } from "react-router";
import { ModeStore } from "../../lib/stores/mode";
import { PathStore } from "../../features/mtr/store";
import { FALLBACK_TRACE_TARGET } from "../../features/health/report";

/** Tools open in the advanced shell. */
export function useOpenTool() {
  const navigate = useNavigate();
  return (path: string) => {
    ModeStore.getState().setMode("pro");
    navigate(path);
  };
}

export function useTracePath() {
  const open = useOpenTool();
  return (target: string | null | undefined) => {
    const path = PathStore.getState();
    path.setTarget(target || FALLBACK_TRACE_TARGET);
    open("/path");
    if (!path.running) PathStore.getState().start(true);
  };
}
