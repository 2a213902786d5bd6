import { formatRate } from "../../lib/speed/rating";

// Log scale from 1 to 1000 Mbit/s over a 240-degree arc.
const SWEEP = 240;
const R = 52;
const CIRC = 2 * Math.PI * R;

export function Gauge({ label, value, active }: { label: string; value: number; active: boolean }) {
  const frac = value > 0 ? Math.min(1, Math.log10(1 + value) / 3) : 0;
  const arc = (CIRC * SWEEP) / 360;
  return (
    <figure className="flex flex-col items-center gap-1" aria-label={label}>
      <svg width={140} height={120} viewBox="0 0 140 120" aria-hidden="true">
        <g transform="rotate(150 70 66)">
          <circle
            cx={70}
            cy={66}
            r={R}
            fill="none"
            strokeWidth={10}
            strokeLinecap="round"
            className="stroke-surface-container-high"
            strokeDasharray={`${arc} ${CIRC}`}
          />
          <circle
            cx={70}
            cy={66}
            r={R}
            fill="none"
            strokeWidth={10}
            strokeLinecap="round"
            className={active ? "stroke-primary" : "stroke-primary/70"}
            strokeDasharray={`${arc * frac} ${CIRC}`}
          />
        </g>
      </svg>
      <div className="-mt-16 text-center">
        <div className="font-mono text-2xl font-semibold text-on-surface" data-testid={`gauge-${label}`}>
          {formatRate(value)}
        </div>
        <div className="text-xs text-on-surface-variant">Mbps</div>
      </div>
      <figcaption className="mt-6 text-sm font-medium">{label}</figcaption>
    </figure>
  );
}
