import { useCallback, useEffect, useRef, useState } from "react";

/**
 * Result, error and busy flag of one call a view makes; a call that ends after unmount writes
 * nothing. `describe` turns what the call threw into the text shown.
 */
export function useRun<T>(describe: (error: unknown) => string) {
  const [result, setResult] = useState<T | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // The previous result stays on screen while a new call runs.
  const run = useCallback(
    async (work: () => Promise<T>) => {
      setBusy(true);
      setError(null);
      try {
        const value = await work();
        if (alive.current) setResult(value);
      } catch (e) {
        if (alive.current) {
          setError(describe(e));
          setResult(null);
        }
      } finally {
        if (alive.current) setBusy(false);
      }
    },
    [describe],
  );

  return { result, error, busy, run };
}
