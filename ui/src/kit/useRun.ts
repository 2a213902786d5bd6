import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../frame/bridge";

/** Result, error and busy flag of one call a view makes; a call that ends after unmount writes nothing. */
export function useRun<T>() {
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
  const run = useCallback(async (work: () => Promise<T>) => {
    setBusy(true);
    setError(null);
    try {
      const value = await work();
      if (alive.current) setResult(value);
    } catch (e) {
      if (alive.current) {
        setError(errorText(e));
        setResult(null);
      }
    } finally {
      if (alive.current) setBusy(false);
    }
  }, []);

  return { result, error, busy, run };
}
