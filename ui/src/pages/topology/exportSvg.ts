import { COL_GAP, edgeLabelLines, NODE_H, NODE_W, type Topology, type TopoNode } from "./graph";
import { KIND_STYLE, labelColour } from "./style";

const HEADER = 52;
const FOOTER = 44;
const SANS = "Poppins, system-ui, sans-serif";
const MONO = "ui-monospace, SFMono-Regular, Menlo, monospace";

/** "250 95% 67%" (hue, saturation %, lightness %) as rgb(); anything else as #888888. */
export function hslTripletToRgb(value: string): string {
  const m = /^\s*(-?[\d.]+)(?:deg)?[\s,]+([\d.]+)%[\s,]+([\d.]+)%\s*$/.exec(value);
  if (!m) return "#888888";
  const h = ((Number(m[1]) % 360) + 360) % 360;
  const s = Number(m[2]) / 100;
  const l = Number(m[3]) / 100;
  const a = s * Math.min(l, 1 - l);
  const f = (n: number) => {
    const k = (n + h / 30) % 12;
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return `rgb(${f(0)}, ${f(8)}, ${f(4)})`;
}

export function escapeXml(s: string): string {
  return s.replace(/[<>&"']/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;", "'": "&apos;" })[c]!);
}

// The image is drawn without the page's fonts, by whatever sans or mono face the system has:
// a width is the larger of what the page's canvas measures and a wide face's estimate.
let measuring: CanvasRenderingContext2D | null | undefined;
function measured(text: string, font: string): number {
  if (measuring === undefined) {
    try {
      measuring = document.createElement("canvas").getContext("2d");
    } catch {
      measuring = null;
    }
  }
  if (!measuring) return 0;
  measuring.font = font;
  return measuring.measureText(text).width;
}

const WIDE = /[\u1100-\u115f\u2e80-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]|[\u{20000}-\u{3fffd}]/u;

/** How wide `text` may be drawn at `size` px, at the most. */
export function textWidth(text: string, size: number, family: string): number {
  const estimate = Array.from(text).reduce((w, ch) => w + (WIDE.test(ch) ? 1.05 : family === MONO ? 0.62 : 0.66), 0) * size;
  return Math.max(estimate, measured(text, `${size}px ${family}`));
}

/** `text`, or as much of it as fits in `room` px with an ellipsis. */
export function fitText(text: string, room: number, size: number, family: string): string {
  if (textWidth(text, size, family) <= room) return text;
  const chars = Array.from(text);
  let keep = chars.length - 1;
  while (keep > 0 && textWidth(`${chars.slice(0, keep).join("")}…`, size, family) > room) keep--;
  return `${chars.slice(0, keep).join("")}…`;
}

// Room for a node's words: from the text's start (after the icon) to the box's edge, less a margin.
const LABEL_X = 42;
const LABEL_ROOM = NODE_W - LABEL_X - 8;
// An edge label's line sits in the gap between two columns, clear of both.
const EDGE_ROOM = COL_GAP - 12;

export function edgePath(a: TopoNode, b: TopoNode): { d: string; mx: number; my: number } {
  const x1 = a.x + NODE_W;
  const y1 = a.y + NODE_H / 2;
  const x2 = b.x;
  const y2 = b.y + NODE_H / 2;
  const mx = (x1 + x2) / 2;
  return { d: `M ${x1} ${y1} C ${mx} ${y1}, ${mx} ${y2}, ${x2} ${y2}`, mx, my: (y1 + y2) / 2 };
}

const FOOTER_LEGEND: ReadonlyArray<[string, string, string]> = [
  ["This host", "#7458FD", "#7458FD"],
  ["Gateway", "#f0ecf8", "#7458FD"],
  ["Hop", "#f0f0f2", "#aaacb0"],
  ["Target", "#f0ecf8", "#7458FD"],
  ["Switch", "#f0ecf8", "#7458FD"],
  ["LAN host", "#f7f7f8", "#cdced0"],
];

/** The map as a standalone SVG document; `colour` gives a theme variable's current value. */
export function exportTopologySvg(map: Topology & { width: number; height: number }, colour: (name: string) => string): string {
  const W = map.width;
  const H = map.height;
  const c = (name: string) => hslTripletToRgb(colour(name));
  const byId = new Map(map.nodes.map((n) => [n.id, n]));
  const out: string[] = [];
  out.push(
    `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H + HEADER + FOOTER}" viewBox="0 0 ${W} ${H + HEADER + FOOTER}">`,
  );
  out.push(`<rect x="0" y="0" width="${W}" height="${H + HEADER + FOOTER}" fill="#ffffff"/>`);
  out.push(`<rect x="0" y="${HEADER}" width="${W}" height="${H}" fill="#F5F1ED"/>`);
  out.push(`<rect x="0" y="0" width="${W}" height="${HEADER}" fill="#7458FD"/>`);
  out.push(`<text x="20" y="33" fill="#ffffff" font-size="17" font-weight="600" font-family="${SANS}">Network Topology</text>`);
  out.push(
    `<text x="${W - 20}" y="33" text-anchor="end" fill="#ffffff" fill-opacity="0.65" font-size="12" font-family="${SANS}">Vextorin</text>`,
  );
  out.push(`<g transform="translate(0 ${HEADER})">`);
  for (const e of map.edges) {
    const a = byId.get(e.from);
    const b = byId.get(e.to);
    if (!a || !b) continue;
    const { d, mx, my } = edgePath(a, b);
    const stroke = e.warn ? c("warning") : c("primary");
    const dash = e.soft ? ` stroke-dasharray="4 4"` : "";
    out.push(`<path d="${d}" fill="none" stroke="${stroke}" stroke-width="${e.warn ? 2 : 1.5}" opacity="${e.soft ? 0.5 : 0.8}"${dash}/>`);
    if (e.label) {
      const fill = e.warn ? c("warning") : c("muted-foreground");
      const lines = edgeLabelLines(e.label);
      lines.forEach((line, i) => {
        const y = my - 4 - (lines.length - 1 - i) * 12;
        const shown = escapeXml(fitText(line, EDGE_ROOM, 10, MONO));
        out.push(`<text x="${mx}" y="${y}" text-anchor="middle" fill="${fill}" font-size="10" font-family="${MONO}">${shown}</text>`);
      });
    }
  }
  for (const n of map.nodes) {
    const st = KIND_STYLE[n.kind];
    const stroke = n.kind === "this-host" ? "" : ` stroke="${c(st.stroke)}" stroke-width="1.5"`;
    out.push(`<g transform="translate(${n.x} ${n.y})">`);
    out.push(`<rect width="${NODE_W}" height="${NODE_H}" rx="12" fill="${c(st.fill)}"${stroke}/>`);
    out.push(`<circle cx="12" cy="${NODE_H / 2}" r="5" fill="${c(st.stroke)}" opacity="0.85"/>`);
    const text = c(labelColour(n.kind));
    const ly = n.sublabel ? 22 : NODE_H / 2 + 4;
    const label = escapeXml(fitText(n.label, LABEL_ROOM, 12, SANS));
    out.push(`<text x="${LABEL_X}" y="${ly}" fill="${text}" font-size="12" font-weight="500" font-family="${SANS}">${label}</text>`);
    if (n.sublabel) {
      const sublabel = escapeXml(fitText(n.sublabel, LABEL_ROOM, 10, MONO));
      out.push(`<text x="${LABEL_X}" y="38" fill="${text}" fill-opacity="0.7" font-size="10" font-family="${MONO}">${sublabel}</text>`);
    }
    out.push("</g>");
  }
  out.push("</g>");
  const fy = HEADER + H;
  out.push(`<rect x="0" y="${fy}" width="${W}" height="${FOOTER}" fill="#ffffff"/>`);
  out.push(`<line x1="0" y1="${fy + 0.5}" x2="${W}" y2="${fy + 0.5}" stroke="#e0dde8" stroke-width="1"/>`);
  const ly = fy + 26;
  let x = 20;
  for (const [label, fill, stroke] of FOOTER_LEGEND) {
    out.push(`<rect x="${x}" y="${ly - 10}" width="12" height="12" rx="3" fill="${fill}" stroke="${stroke}" stroke-width="1.5"/>`);
    out.push(`<text x="${x + 16}" y="${ly}" fill="#aaacb0" font-size="10" font-family="${SANS}">${label}</text>`);
    x += 16 + 5.8 * label.length + 14;
  }
  out.push("</svg>");
  return `<?xml version="1.0" encoding="UTF-8"?>\n${out.join("\n")}`;
}

/** The document drawn at twice its size as PNG bytes; null when it cannot be rendered. */
export async function renderPng(svg: string, width: number, height: number): Promise<Uint8Array | null> {
  // a data URI: the page's image policy admits data: but not blob:
  const url = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  try {
    const img = new Image();
    await new Promise<void>((resolve, reject) => {
      img.onload = () => resolve();
      img.onerror = () => reject(new Error("image did not load"));
      img.src = url;
    });
    const canvas = document.createElement("canvas");
    canvas.width = width * 2;
    canvas.height = height * 2;
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.drawImage(img, 0, 0, width * 2, height * 2);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    return blob ? new Uint8Array(await blob.arrayBuffer()) : null;
  } catch {
    return null;
  }
}
