import { Globe, Laptop, Network, Route, Router, Server, type LucideIcon } from "lucide-react";
import type { NodeKind } from "./graph";

export const KIND_STYLE: Record<NodeKind, { fill: string; stroke: string; icon: LucideIcon }> = {
  "this-host": { fill: "primary", stroke: "primary", icon: Laptop },
  gateway: { fill: "surface-container-high", stroke: "primary", icon: Router },
  hop: { fill: "surface-container-high", stroke: "border", icon: Route },
  target: { fill: "surface-container-high", stroke: "success", icon: Globe },
  switch: { fill: "surface-container-high", stroke: "primary", icon: Network },
  host: { fill: "surface-container", stroke: "border", icon: Server },
};

export const LEGEND: ReadonlyArray<[NodeKind, string]> = [
  ["this-host", "thisHost"],
  ["gateway", "gateway"],
  ["hop", "pathHop"],
  ["target", "target"],
  ["switch", "switch"],
  ["host", "lanHost"],
];

/** A theme colour as the on-screen drawing uses it. */
export const themeColour = (name: string) => `hsl(var(--${name}))`;

export function labelColour(kind: NodeKind): string {
  return kind === "this-host" ? "primary-foreground" : "foreground";
}
