import { useEffect } from "react";
import { AppRoutes } from "./AppRoutes";
import { GuidedShell } from "./GuidedShell";
import { ModeStore } from "./stores/mode";
import { wireDiscoveryEvents } from "../pages/discovery/store";

export function AppRoot() {
  const mode = ModeStore((s) => s.mode);
  useEffect(() => wireDiscoveryEvents(), []);
  return mode === "guided" ? <GuidedShell /> : <AppRoutes />;
}
