import { useEffect } from "react";
import { startOuiRegistryRefresh } from "../features/oui/registry";
import { AppRoutes } from "./AppRoutes";
import { GuidedShell } from "./GuidedShell";
import { ModeStore } from "./stores/mode";

export function AppRoot() {
  const mode = ModeStore((s) => s.mode);
  useEffect(startOuiRegistryRefresh, []);
  return mode === "guided" ? <GuidedShell /> : <AppRoutes />;
}
