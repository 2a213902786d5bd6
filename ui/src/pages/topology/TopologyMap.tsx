import { useState } from "react";
import { edgeLabelLines, NODE_H, NODE_W, shorten, type Topology, type TopoNode } from "./graph";
import { edgePath } from "./exportSvg";
import { KIND_STYLE, labelColour, themeColour } from "./style";

export function TopologyMap({ map, label }: { map: Topology & { width: number; height: number }; label: string }) {
  const [hover, setHover] = useState<TopoNode | null>(null);
  const byId = new Map(map.nodes.map((n) => [n.id, n]));
  return (
    <div className="relative overflow-x-auto">
      <svg role="img" aria-label={label} width={map.width} height={map.height} data-testid="topology-svg">
        {map.edges.map((e) => {
          const a = byId.get(e.from);
          const b = byId.get(e.to);
          if (!a || !b) return null;
          const { d, mx, my } = edgePath(a, b);
          return (
            <g key={e.id}>
              <path
                d={d}
                fill="none"
                style={{ stroke: themeColour(e.warn ? "warning" : "primary") }}
                strokeWidth={e.warn ? 2 : 1.5}
                strokeDasharray={e.soft ? "4 4" : undefined}
                opacity={e.soft ? 0.5 : 0.8}
              />
              {e.label &&
                edgeLabelLines(e.label).map((line, i, lines) => (
                  <text
                    key={i}
                    x={mx}
                    y={my - 4 - (lines.length - 1 - i) * 12}
                    textAnchor="middle"
                    className="font-mono text-[10px]"
                    style={{ fill: themeColour(e.warn ? "warning" : "muted-foreground") }}
                  >
                    {line}
                  </text>
                ))}
            </g>
          );
        })}
        {map.nodes.map((n) => {
          const st = KIND_STYLE[n.kind];
          const Icon = st.icon;
          const text = themeColour(labelColour(n.kind));
          return (
            <g
              key={n.id}
              transform={`translate(${n.x} ${n.y})`}
              data-node={n.id}
              onMouseEnter={() => setHover(n)}
              onMouseLeave={() => setHover(null)}
            >
              <rect
                width={NODE_W}
                height={NODE_H}
                rx={12}
                style={{ fill: themeColour(st.fill), stroke: n.kind === "this-host" ? "none" : themeColour(st.stroke) }}
                strokeWidth={n.kind === "this-host" ? 0 : 1.5}
              />
              <Icon x={10} y={(NODE_H - 16) / 2} width={16} height={16} style={{ color: text }} aria-hidden="true" />
              <text x={42} y={n.sublabel ? 22 : NODE_H / 2 + 4} className="text-xs font-medium" style={{ fill: text }}>
                {shorten(n.label, 20)}
              </text>
              {n.sublabel && (
                <text x={42} y={38} className="font-mono text-[10px]" style={{ fill: text, opacity: 0.7 }}>
                  {shorten(n.sublabel, 24)}
                </text>
              )}
            </g>
          );
        })}
      </svg>
      {hover && (
        <div
          role="tooltip"
          className="pointer-events-none absolute z-10 rounded-lg bg-popover p-2 text-xs text-popover-foreground shadow-md ring-1 ring-border/60"
          style={{ left: Math.min(hover.x + 12, map.width - 220), top: hover.y + 12 }}
        >
          <div className="font-semibold">{hover.label}</div>
          {hover.detail.map((line, i) => (
            <div key={i} className="font-mono">
              {line}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
