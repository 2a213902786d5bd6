import { shape, text, type Check } from "../../lib/command";
import { event } from "../../lib/events";
import { runOf, type RunNumber } from "../../lib/runs";

/** One line of a ping run's output; `unanswered` is the probe it reports left without a reply. */
export interface PingLine {
  line: string;
  run: RunNumber;
  unanswered: number | null;
}

const named = shape<{ line: string; unanswered?: unknown }>({ line: text });
// A bare string is a line of a run that is not named.
const pingLine: Check<PingLine> = (value, at) => {
  if (typeof value === "string") return { line: value, run: null, unanswered: null };
  const p = named(value, at);
  return { line: p.line, run: runOf(value), unanswered: typeof p.unanswered === "number" ? p.unanswered : null };
};

export const onPingLine = event("ping://data", pingLine);
/** The run's end, with its number. */
export const onPingStopped = event<RunNumber>("ping://stopped", (value) => runOf(value));
