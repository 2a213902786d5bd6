/** A speed result as the video check reads it, with only the figures a test cares about. */
export const speedResult = (down: number | null, up: number | null, latencyMs: number | null = null) => ({
  downMbps: down,
  upMbps: up,
  latencyMs,
  retransPct: null,
  server: null,
  serverCountry: null,
});
