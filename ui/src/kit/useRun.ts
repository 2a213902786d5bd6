import { useCallback, useEffect, useRef } from "react";
import { useKept } from "./useKept";

// The newest call under each key; an older one that ends later writes nothing.
const newest = new Map<string, number>();
let calls = 0;

/**
 * Result, error and busy flag of one call a view makes; `describe` turns what the call threw
 * into the text shown. Under a key they are kept while the program runs: a call goes on when the
 * view unmounts and its answer is there when it shows again. Without a key a call that ends
 * after unmount writes nothing.
 */
export function useRun<T>(describe: (error: unknown) => string, key: string | null = null) {
  const [result, setResult] = useKept<T | null>(key && `${key}.result`, null);
  const [error, setError] = useKept<string | null>(key && `${key}.error`, null);
  const [busy, setBusy] = useKept(key && `${key}.busy`, false);
  const alive = useRef(true);
  const own = useRef(0);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // The previous result stays on screen while a new call runs.
  const run = useCallback(
    async (work: () => Promise<T>) => {
      const id = ++calls;
      if (key !== null) newest.set(key, id);
      else own.current = id;
      const current = () => (key !== null ? newest.get(key) === id : alive.current && own.current === id);
      setBusy(true);
      setError(null);
      try {
        const value = await work();
        if (current()) setResult(value);
      } catch (e) {
        if (current()) {
          setError(describe(e));
          setResult(null);
        }
      } finally {
        if (current()) setBusy(false);
      }
    },
    [describe, key, setBusy, setError, setResult],
  );

  return { result, error, busy, run };
}
