import { formatRate as formatMeasuredRate } from "../../lib/speed/rating";
import type { SpeedResult } from "../../lib/speed/store";

export { rateSpeed } from "../../lib/speed/rating";

/** A rate as shown on the speed page; a dash when none was measured. */
export function formatRate(v: number | null | undefined): string {
  if (v == null || !Number.isFinite(v)) return "—";
  return formatMeasuredRate(v);
}

export function hasRate(r: SpeedResult | null | undefined): boolean {
  return !!r && (r.downMbps != null || r.upMbps != null);
}
