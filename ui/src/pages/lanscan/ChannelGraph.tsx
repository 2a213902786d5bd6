import { useTranslation } from "react-i18next";
import { classNames } from "../../kit";
import { channelCenterMhz, type BandPlan } from "./channelPlan";
import { REC_BG, REC_FILL, REC_LABEL_KEY, REC_TEXT, RECOMMENDATIONS } from "./channelColours";
import { GRAPH_HEIGHT, PLOT_HEIGHT, graphLayout } from "./graphLayout";

export function ChannelGraph({ plan }: { plan: BandPlan }) {
  const { t } = useTranslation("common");
  const { bars, barWidth: p, width } = graphLayout(plan);
  const best = plan.bestChannel;
  return (
    <div className="flex flex-col gap-3">
      <div className="overflow-x-auto">
        <svg
          role="img"
          aria-label={t("lanscan.channelGraph.ariaLabel", { band: plan.band })}
          width={width}
          height={GRAPH_HEIGHT}
          viewBox={`0 0 ${width} ${GRAPH_HEIGHT}`}
          className="font-mono"
        >
          {bars.map(({ score, used, x, height }) => {
            const isBest = score.channel === best;
            const y = PLOT_HEIGHT - height;
            return (
              <g key={score.channel} data-channel={score.channel} data-used={used}>
                <rect
                  x={x}
                  y={y}
                  width={p}
                  height={height}
                  rx={3}
                  className={used ? REC_FILL[score.recommendation] : "fill-muted-foreground"}
                  opacity={used ? 0.9 : 0.35}
                />
                {isBest && (
                  <rect
                    data-testid="best-outline"
                    x={x - 2}
                    y={y - 2}
                    width={p + 4}
                    height={height + 4}
                    rx={4}
                    fill="none"
                    strokeWidth={2}
                    opacity={0.7}
                    className="stroke-success"
                  />
                )}
                {used && (
                  <text
                    x={x + p / 2}
                    y={y - 4}
                    textAnchor="middle"
                    fontSize={9}
                    className={classNames("fill-current", REC_TEXT[score.recommendation])}
                  >
                    {score.aps.length}
                  </text>
                )}
                <text
                  x={x + p / 2}
                  y={PLOT_HEIGHT + 13}
                  textAnchor="middle"
                  fontSize={9}
                  fontWeight={isBest ? 700 : 400}
                  className={classNames("fill-current", isBest ? "text-success" : "text-muted-foreground")}
                >
                  {score.channel}
                </text>
              </g>
            );
          })}
          <line
            x1={20}
            x2={width - 20}
            y1={PLOT_HEIGHT}
            y2={PLOT_HEIGHT}
            strokeWidth={1}
            opacity={0.3}
            className="stroke-on-surface-variant"
          />
        </svg>
      </div>
      <div className="flex flex-wrap items-center gap-4 text-xs text-on-surface-variant">
        {RECOMMENDATIONS.map((r) => (
          <span key={r} className="flex items-center gap-1.5">
            <span className={classNames("size-2.5 rounded-sm", REC_BG[r])} aria-hidden="true" />
            {t(REC_LABEL_KEY[r])}
          </span>
        ))}
        <span className="flex items-center gap-1.5">
          <span className="size-2.5 rounded-sm bg-muted-foreground/35" aria-hidden="true" />
          {t("lanscan.channelGraph.legendUnused")}
        </span>
      </div>
      {best === null && (
        <p className="text-sm text-on-surface-variant" data-testid="no-recommendation">
          {t("lanscan.channelGraph.noRecommendation")}
        </p>
      )}
      {best !== null && (
        <p className="text-sm text-on-surface" data-testid="recommended-channel">
          {t("lanscan.channelGraph.recommendedChannelPrefix")} <span className="font-mono font-semibold text-success">{best}</span>{" "}
          <span className="text-muted-foreground">{t("lanscan.channelGraph.freqSuffix", { freq: channelCenterMhz(best, plan.band) })}</span>
        </p>
      )}
    </div>
  );
}
