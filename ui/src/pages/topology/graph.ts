import { parseMac } from "../../features/oui/registry";
import type { Neighbor } from "../../features/discovery/neighbor";
import en from "./locales/en";
import type { TraceHop } from "../../features/mtr/commands";
import type { SweptHost } from "../../features/sweep/commands";
import { formatNumber } from "../../lib/format";

export type NodeKind = "this-host" | "gateway" | "hop" | "target" | "switch" | "host";

export interface TopoNode {
  id: string;
  kind: NodeKind;
  label: string;
  sublabel?: string;
  detail: string[];
  layer: number;
  row: number;
  x: number;
  y: number;
}

export interface TopoEdge {
  id: string;
  from: string;
  to: string;
  label?: string;
  warn: boolean;
  soft: boolean;
}

/** The part of a trace hop the map reads. */
export type TopoHop = Pick<TraceHop, "ttl" | "hosts" | "recv" | "lossPct" | "lastMs" | "avgMs">;

export type LanHost = SweptHost;

export interface TopologyInput {
  host: { name: string | null; ip: string | null; mac: string | null };
  gateway: string | null;
  hops: readonly TopoHop[];
  target: { label: string; ip: string | null } | null;
  neighbors: readonly Neighbor[];
  lanHosts: readonly LanHost[];
}

export interface Topology {
  nodes: TopoNode[];
  edges: TopoEdge[];
}

/** Edge label time: whole ms from 100 ms up, one decimal below; none when absent. */
export function edgeTime(ms: number | null | undefined): string | null {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return null;
  return `${formatNumber(ms, ms >= 100 ? 0 : 1)} ms`;
}

function hopHost(h: TopoHop): string {
  return h.hosts.find((x) => x !== "" && x !== "???") ?? h.hosts[0] ?? "*";
}

// The words of node labels and tooltips; the page passes them in the chosen
// language, and English (its own texts) is the default.
export const GRAPH_TEXTS = en.topology.graph;

export type GraphText = keyof typeof GRAPH_TEXTS;
export type GraphSay = (key: GraphText, values?: Record<string, string | number>) => string;

const english: GraphSay = (key, values = {}) => GRAPH_TEXTS[key].replace(/\{\{(\w+)\}\}/g, (_, name: string) => String(values[name] ?? ""));

export function buildTopology(input: TopologyInput, say: GraphSay = english): Topology {
  const nodes: TopoNode[] = [];
  const edges: TopoEdge[] = [];
  const ids = new Set<string>();
  const add = (n: Omit<TopoNode, "row" | "x" | "y">) => {
    if (ids.has(n.id)) return;
    ids.add(n.id);
    nodes.push({ ...n, row: 0, x: 0, y: 0 });
  };
  const link = (from: string, to: string, e: Partial<TopoEdge> = {}) =>
    edges.push({ id: `${from}->${to}`, from, to, warn: false, soft: false, ...e });

  const { host } = input;
  const hostDetail = [say("interface", { value: host.name ?? say("unknown") }), `IP: ${host.ip ?? say("unknown")}`];
  if (host.mac) hostDetail.push(`MAC: ${host.mac}`);
  add({
    id: "this-host",
    kind: "this-host",
    label: host.name ? say("thisHostOn", { name: host.name }) : say("thisHost"),
    sublabel: host.ip ?? undefined,
    detail: hostDetail,
    layer: 0,
  });

  const gateway = input.gateway?.trim() || null;
  if (gateway) {
    add({
      id: "gateway",
      kind: "gateway",
      label: say("gateway"),
      sublabel: gateway,
      detail: [say("defaultGateway"), `IP: ${gateway}`],
      layer: 1,
    });
    link("this-host", "gateway");
  }
  const anchor = gateway ? "gateway" : "this-host";

  let previous = anchor;
  let layer = gateway ? 2 : 1;
  // The node that draws each address of the path, so the target is drawn once.
  const byAddress = new Map<string, string>(gateway ? [[gateway, "gateway"]] : []);
  const lastAnswering = [...input.hops].reverse().find((h) => h.recv > 0);
  for (const h of input.hops) {
    const shown = hopHost(h);
    if (gateway && shown === gateway) {
      previous = "gateway";
      continue;
    }
    const id = `hop-${h.ttl}`;
    const silent = h.recv === 0;
    if (!silent && !byAddress.has(shown)) byAddress.set(shown, id);
    const detail = [say("hop", { ttl: h.ttl }), say("address", { value: silent && shown === "*" ? say("noResponse") : shown })];
    const avg = edgeTime(h.avgMs);
    if (avg) detail.push(say("avg", { value: avg }));
    detail.push(say("loss", { value: Math.round(h.lossPct) }));
    add({
      id,
      kind: !input.target && h === lastAnswering ? "target" : "hop",
      label: silent ? "* * *" : shown,
      sublabel: say("hopShort", { ttl: h.ttl }),
      detail,
      layer,
    });
    const time = edgeTime(h.lastMs ?? h.avgMs);
    const loss = h.lossPct > 0 ? ` · ${say("edgeLoss", { value: Math.round(h.lossPct) })}` : "";
    const label = `${time ?? ""}${loss}`.trim();
    link(previous, id, {
      label: label || undefined,
      warn: h.lossPct > 0 || (h.avgMs ?? h.lastMs ?? 0) >= 150,
    });
    previous = id;
    layer += 1;
  }

  if (input.target && input.hops.length > 0) {
    const t = input.target;
    const detail = [say("target", { value: t.label })];
    const reached = t.ip ? byAddress.get(t.ip) : undefined;
    const node = reached && nodes.find((n) => n.id === reached);
    if (node) {
      // The hop (or gateway) at the target's address is the target: one node, no extra link.
      node.detail = [...detail, ...node.detail];
      if (node.kind === "hop") {
        node.kind = "target";
        node.sublabel = t.label === t.ip ? node.sublabel : (t.ip ?? undefined);
        node.label = t.label;
      }
    } else {
      if (t.ip) detail.push(`IP: ${t.ip}`);
      add({ id: "target", kind: "target", label: t.label, sublabel: t.ip ?? undefined, detail, layer });
      link(previous, "target");
    }
  }

  input.neighbors.forEach((n, i) => {
    const id = `switch-${n.sourceMac}-${n.portId ?? i}`;
    const detail = [say("neighbor", { protocol: n.protocol })];
    const facts: Array<[(value: string) => string, unknown]> = [
      [(value) => say("device", { value }), n.deviceId],
      [(value) => say("remotePort", { value }), n.portId],
      [(value) => say("platform", { value }), n.platform],
      [(value) => say("mgmt", { value }), n.mgmtAddress],
      [(value) => `VLAN: ${value}`, n.vlan],
    ];
    for (const [line, v] of facts) if (v !== null && v !== undefined && v !== "") detail.push(line(String(v)));
    add({
      id,
      kind: "switch",
      label: n.deviceId || n.mgmtAddress || n.sourceMac,
      sublabel: n.mgmtAddress || n.platform || n.protocol,
      detail,
      layer: 1,
    });
    link("this-host", id, { label: n.portId || n.protocol });
  });

  const drawn = new Set<string>([host.ip, gateway, input.target?.ip ?? null].filter((ip): ip is string => !!ip));
  for (const h of input.hops) for (const ip of h.hosts) drawn.add(ip);
  for (const h of input.lanHosts) {
    const id = `host-${h.ip}`;
    // A host the path or a neighbour already draws (a hop's router, the target) is not drawn again.
    if (drawn.has(h.ip) || ids.has(id) || nodes.some((n) => n.sublabel === h.ip)) continue;
    const vendor = h.mac ? (parseMac(h.mac)?.vendor ?? null) : null;
    const detail = [say("lanHost"), `IP: ${h.ip}`];
    if (h.hostname) detail.push(say("hostname", { value: h.hostname }));
    if (h.mac) detail.push(`MAC: ${h.mac}`);
    if (vendor) detail.push(say("vendor", { value: vendor }));
    if (h.openPorts.length > 0) detail.push(say("openPorts", { value: h.openPorts.join(", ") }));
    add({
      id,
      kind: "host",
      label: h.hostname || h.ip,
      sublabel: h.hostname ? h.ip : (vendor ?? undefined),
      detail,
      layer: gateway ? 2 : 1,
    });
    link(anchor, id, { soft: true });
  }
  return { nodes, edges };
}

export const NODE_W = 168;
export const NODE_H = 56;
export const COL_GAP = 96;
const ROW_GAP = 28;
const PAD = 24;

export function layoutTopology(g: Topology, areaWidth: number): Topology & { width: number; height: number } {
  const groups = new Map<number, TopoNode[]>();
  for (const n of g.nodes) {
    const list = groups.get(n.layer) ?? [];
    list.push(n);
    groups.set(n.layer, list);
  }
  const layers = [...groups.keys()].sort((a, b) => a - b);
  const tallest = Math.max(1, ...[...groups.values()].map((l) => l.length));
  const content = tallest * NODE_H + (tallest - 1) * ROW_GAP;
  const placed = new Map<string, TopoNode>();
  layers.forEach((layer, c) => {
    const col = groups.get(layer)!;
    const top = PAD + (content - (col.length * NODE_H + (col.length - 1) * ROW_GAP)) / 2;
    col.forEach((n, row) => placed.set(n.id, { ...n, row, x: PAD + c * (NODE_W + COL_GAP), y: top + row * (NODE_H + ROW_GAP) }));
  });
  const cols = layers.length;
  const minWidth = Math.max(320, areaWidth);
  return {
    nodes: g.nodes.map((n) => placed.get(n.id)!),
    edges: g.edges,
    width: Math.max(minWidth, cols * NODE_W + (cols - 1) * COL_GAP + 2 * PAD),
    height: content + 2 * PAD,
  };
}

export interface IfaceLike {
  name: string;
  description?: string | null;
  ipv4: string[];
  mac?: string | null;
  is_loopback: boolean;
}

/** The interface the map starts from, with its address and the /24 to sweep. */
export function pickTopologyInterface(list: readonly IfaceLike[]): { iface: IfaceLike; ip: string; cidr: string | null } | null {
  for (const i of list) {
    const loopy =
      i.is_loopback ||
      i.name.toLowerCase().includes("loopback") ||
      (i.description ?? "").toLowerCase().includes("loopback") ||
      i.mac === "00:00:00:00:00:00";
    if (loopy || !i.mac) continue;
    const ip = i.ipv4.find((a) => !a.startsWith("127."));
    if (!ip) continue;
    const parts = ip.split(".");
    return { iface: i, ip, cidr: parts.length === 4 ? `${parts.slice(0, 3).join(".")}.0/24` : null };
  }
  return null;
}

/** The interface list's entry a path leaves by, or, with no path, the first real interface. */
export function topologyHost(
  list: readonly IfaceLike[],
  via: { ip: string; iface: string | null } | null,
): { name: string | null; ip: string | null; mac: string | null } {
  if (via) {
    const named = list.find((i) => i.name === via.iface) ?? list.find((i) => i.ipv4.includes(via.ip));
    return { name: via.iface ?? named?.name ?? null, ip: via.ip, mac: named?.mac ?? null };
  }
  const picked = pickTopologyInterface(list);
  return { name: picked?.iface.name ?? null, ip: picked?.ip ?? null, mac: picked?.iface.mac ?? null };
}

/** An edge label's parts, a line each: stacked, each fits the gap between two columns. */
export const edgeLabelLines = (label: string): string[] => label.split(" · ");

/** First n − 1 characters and an ellipsis when longer than n. */
export function shorten(text: string, n: number): string {
  return text.length > n ? `${text.slice(0, n - 1)}…` : text;
}
