/**
 * Runs of a streamed tool (ping, a trace): the start answers the run's
 * number and each of its events carries it, so a page shows only the run it
 * started, never the last words of one stopped or replaced just before.
 */

/** A run's number; null where the sender named none (each such event is taken). */
export type RunNumber = number | null;

export const runOf = (value: unknown): RunNumber => {
  const run = value !== null && typeof value === "object" ? (value as { run?: unknown }).run : undefined;
  return typeof run === "number" ? run : null;
};

/**
 * Lets through the events of the run shown. From a start until its answer
 * names the run, events wait; then those of that run are handled in order
 * and the others dropped.
 */
export class RunFilter {
  private shown: RunNumber | "pending" = null;
  private held: Array<{ run: RunNumber; handle: () => void }> = [];
  private starts = 0;

  /** A start was asked; the returned token names it to `started`. */
  starting(): number {
    this.shown = "pending";
    this.held = [];
    return ++this.starts;
  }

  /** The start `token` answered `run` (null: it failed or named none). */
  started(token: number, run: RunNumber): void {
    if (token !== this.starts || this.shown !== "pending") return;
    this.shown = run;
    const held = this.held;
    this.held = [];
    for (const e of held) if (this.takes(e.run)) e.handle();
  }

  /** Handles an event of `run` now, later, or never. */
  event(run: RunNumber, handle: () => void): void {
    if (this.shown === "pending") this.held.push({ run, handle });
    else if (this.takes(run)) handle();
  }

  /** Forgets events held for a start given up. */
  drop(): void {
    this.held = [];
  }

  /** Back to taking every event, as before any start. */
  reset(): void {
    this.shown = null;
    this.held = [];
  }

  private takes(run: RunNumber): boolean {
    return run === null || this.shown === null || this.shown === "pending" || run === this.shown;
  }
}
