import { useCallback, useEffect, useRef } from "react";
import { useKept, type KeptUpdate } from "./useKept";

// The newest call under each key; an older one that ends later writes nothing.
const newest = new Map<string, number>();
let calls = 0;

export interface RunOptions {
  /** What a thrown value is kept as; by default the value itself. */
  describe?: (error: unknown) => unknown;
  /** A new call takes the previous result off screen at once, instead of leaving it until its own lands. */
  fresh?: boolean;
}

/** Lets a call show part of its result before it ends; ignored once a newer call has started. */
export type Progress<T> = (next: KeptUpdate<T | null>) => void;

const asThrown = (error: unknown) => error;

/**
 * Result, failure and busy flag of one call a view makes. Under a key they are kept while the
 * program runs: a call goes on when the view unmounts and its answer is there when it shows
 * again. Without a key a call that ends after unmount writes nothing. The failure is kept as
 * it was thrown (null while there is none); the view puts it into words when it shows it, so
 * it reads in the language chosen then.
 */
export function useRun<T, A = undefined>(key: string | null = null, options: RunOptions = {}) {
  const [result, setResult] = useKept<T | null>(key && `${key}.result`, null);
  // What the shown result or failure was asked for, as it was when its call started.
  const [ran, setRan] = useKept<A | null>(key && `${key}.ran`, null);
  // What the newest call asks for while it runs.
  const [asking, setAsking] = useKept<A | null>(key && `${key}.asking`, null);
  // When the newest call started (ms), for a page to say how long it has run.
  const [since, setSince] = useKept<number | null>(key && `${key}.since`, null);
  const [failure, setFailure] = useKept<unknown>(key && `${key}.error`, null);
  const [busy, setBusy] = useKept(key && `${key}.busy`, false);
  const { describe = asThrown, fresh = false } = options;
  const alive = useRef(true);
  const own = useRef(0);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // Unless `fresh`, the previous result stays on screen while a new call runs, still named by
  // what its own call asked (`ran`). `asked` is taken now, so a field typed over later changes
  // no header. Resolves to the call's value when it landed (it was still the newest), else to
  // undefined.
  const run = useCallback(
    async (work: (progress: Progress<T>) => Promise<T | null>, asked?: A): Promise<T | null | undefined> => {
      const named = asked ?? null;
      const id = ++calls;
      if (key !== null) newest.set(key, id);
      else own.current = id;
      const current = () => (key !== null ? newest.get(key) === id : alive.current && own.current === id);
      setBusy(true);
      setAsking(named);
      setSince(Date.now());
      setFailure(null);
      if (fresh) {
        setResult(null);
        setRan(named);
      }
      const progress: Progress<T> = (next) => {
        if (!current()) return;
        setRan(named);
        setResult(next);
      };
      try {
        const value = await work(progress);
        if (!current()) return undefined;
        setRan(named);
        setResult(value);
        return value;
      } catch (e) {
        if (current()) {
          setRan(named);
          setFailure(describe(e) ?? String(e));
          setResult(null);
        }
        return undefined;
      } finally {
        if (current()) setBusy(false);
      }
    },
    [describe, fresh, key, setAsking, setBusy, setFailure, setRan, setResult, setSince],
  );

  /**
   * A value the form cannot take: said where a failure shows, while the last result stays,
   * still named by its own run. Nothing is called.
   */
  const refuse = useCallback(
    (reason: unknown) => {
      if (key !== null) newest.set(key, ++calls);
      else own.current = ++calls;
      setBusy(false);
      setAsking(null);
      // With no result on screen there is no run left to name: the refusal stands alone.
      if (result === null) setRan(null);
      setFailure(reason);
    },
    [key, result, setAsking, setBusy, setFailure, setRan],
  );

  /** Takes the result and the error off screen (the user changed what they were about). */
  const clear = useCallback(() => {
    setResult(null);
    setFailure(null);
  }, [setFailure, setResult]);

  return { result, failure, busy, run, refuse, clear, ran, asking, since };
}
