import { RemoteCheckHost } from "../features/remote/RemoteCheckHost";
import { AppRoutes } from "./AppRoutes";
import { GuidedShell } from "./GuidedShell";
import { ModeStore } from "./stores/mode";

export function AppRoot() {
  const mode = ModeStore((s) => s.mode);
  return (
    <>
      {mode === "guided" ? <GuidedShell /> : <AppRoutes />}
      <RemoteCheckHost />
    </>
  );
}
