import { memo, useMemo } from "react";
import { useTranslation } from "react-i18next";
import { useElementWidth } from "../../kit";
import { axisLabels, CHART, chartGeometry } from "../../features/mtr/chart";
import type { ChartPoint } from "../../features/mtr/types";

// Shapes are tinted with fill-opacity, not opacity: an opacity paints the shape
// into a layer of its own first, at every drawing of a round.
export const LatencyChart = memo(function LatencyChart({ points }: { points: ChartPoint[] }) {
  const { t } = useTranslation("common");
  const [box, measured] = useElementWidth();
  const width = measured || 600;
  const g = chartGeometry(points, width);
  const { y, max } = g;
  // The grid moves only with the scale or the width, not with each round.
  const grid = useMemo(() => {
    const values = g.ticks;
    const labels = axisLabels(values);
    return values.map((v, i) => (
      <g key={v}>
        <line x1={CHART.left} x2={width - CHART.right} y1={y(v)} y2={y(v)} className="stroke-border" strokeWidth={1} />
        <text x={CHART.left - 6} y={y(v) + 3} textAnchor="end" className="fill-muted-foreground text-[10px]">
          {labels[i]}
        </text>
      </g>
    ));
    // y follows from max and the fixed chart height
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [max, width]);
  return (
    <div ref={box} className="w-full">
      <svg width={width} height={CHART.height} role="img" aria-label={t("mtr.texts.chartLabel")}>
        {grid}
        <text x={width - CHART.right} y={CHART.top - 2} textAnchor="end" className="fill-muted-foreground text-[10px]">
          ms
        </text>
        {points.map((p, i) =>
          p.loss > 0.01 ? (
            <rect
              key={`l${i}`}
              data-testid="loss-bar"
              x={g.xs[i] - g.barWidth / 2}
              y={CHART.top}
              width={g.barWidth}
              height={g.bottom - CHART.top}
              className="fill-destructive"
              fillOpacity={0.06 + (p.loss / 100) * 0.22}
            />
          ) : null,
        )}
        {g.segments.map((seg, i) => {
          const line = seg.map((pt) => `${pt.x},${pt.y}`).join(" ");
          const area = `${seg[0].x},${g.bottom} ${line} ${seg[seg.length - 1].x},${g.bottom}`;
          return (
            <g key={i}>
              <polygon points={area} className="fill-primary" fillOpacity={0.1} />
              <polyline points={line} fill="none" className="stroke-primary" strokeWidth={2} strokeLinejoin="round" strokeLinecap="round" />
            </g>
          );
        })}
      </svg>
    </div>
  );
});
