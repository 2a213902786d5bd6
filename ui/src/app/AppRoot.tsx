import { useEffect } from "react";
import { startOuiRegistryRefresh } from "../features/oui/registry";
import { RemoteCheckHost } from "../features/remote/RemoteCheckHost";
import { AppRoutes } from "./AppRoutes";
import { remoteTools } from "./remoteTools";
import { GuidedShell } from "./GuidedShell";
import { ModeStore } from "../lib/stores/mode";
import { VaultIdleLock } from "../features/terminal/idleLock";
import { UpdatePrompt } from "../features/update/UpdatePrompt";
import { wireDiscoveryEvents } from "../features/discovery/store";

export function AppRoot() {
  const mode = ModeStore((s) => s.mode);
  useEffect(startOuiRegistryRefresh, []);
  useEffect(() => wireDiscoveryEvents(), []);
  return (
    <>
      {mode === "guided" ? <GuidedShell /> : <AppRoutes />}
      <VaultIdleLock />
      <UpdatePrompt />
      <RemoteCheckHost tools={remoteTools} />
    </>
  );
}
