/**
 * One clock for every pulsing halo on the page. The halo moves in steps that
 * this timer sets, not in a frame-rate animation: an animation has the whole
 * page redrawn 60 times a second for as long as a dot pulses, which under
 * software rendering keeps a core busy. The clock stops while the page is
 * hidden and never runs when the user asks for reduced motion. Each step is a
 * drawing, which under software rendering costs some 3 ms of the page and as
 * much again of the window and the display, whatever little it changes: one a
 * second (out, then back, a pulse every two seconds) keeps the look for half
 * of what two cost, and a receiver left listening stays near an idle window.
 */
export const PULSE_STEPS = 2;
export const PULSE_STEP_MS = 1000;

const halos = new Set<HTMLElement>();
let timer: ReturnType<typeof setInterval> | null = null;
let step = 0;
let watching = false;

const reducedMotion = () => typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

function tick() {
  step = (step + 1) % PULSE_STEPS;
  for (const h of halos) h.dataset.step = String(step);
}

function sync() {
  const run = halos.size > 0 && document.visibilityState !== "hidden" && !reducedMotion();
  if (run && timer === null) timer = setInterval(tick, PULSE_STEP_MS);
  if (!run && timer !== null) {
    clearInterval(timer);
    timer = null;
  }
}

function watch() {
  if (watching) return;
  watching = true;
  document.addEventListener("visibilitychange", sync);
  if (typeof matchMedia === "function") matchMedia("(prefers-reduced-motion: reduce)").addEventListener?.("change", sync);
}

/** Lets the element pulse with the others until the returned function is called. */
export function joinPulse(el: HTMLElement): () => void {
  watch();
  el.dataset.step = String(step);
  halos.add(el);
  sync();
  return () => {
    halos.delete(el);
    sync();
  };
}
