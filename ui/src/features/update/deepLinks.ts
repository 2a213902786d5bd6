import { useEffect, useRef } from "react";
import { isDesktopShell, listenEvent, rawInvoke } from "../../frame/bridge";

export const NEW_URL_EVENT = "deep-link://new-url";

function firstValid<S>(urls: unknown, parse: (text: string) => S | null): S | null {
  if (!Array.isArray(urls)) return null;
  for (const u of urls) {
    if (typeof u !== "string") continue;
    const s = parse(u);
    if (s) return s;
  }
  return null;
}

/** Hands the first valid link of the launch URLs and of every later opening to `callback`. */
export async function startDeepLinkIntake<S>(
  callback: (session: S) => void,
  parse: (text: string) => S | null,
): Promise<() => void> {
  const none = () => undefined;
  if (!isDesktopShell()) return none;
  try {
    const current = await rawInvoke<unknown>("shell:deep_link:get_current", {});
    const s = firstValid(current, parse);
    if (s) callback(s);
  } catch {
    // no launch URLs to read
  }
  try {
    return await listenEvent<unknown>(NEW_URL_EVENT, ({ payload }) => {
      const s = firstValid(payload, parse);
      if (s) callback(s);
    });
  } catch {
    return none;
  }
}

/** Runs the intake for as long as the component is mounted. */
export function useDeepLinkIntake<S>(callback: (session: S) => void, parse: (text: string) => S | null): void {
  const cb = useRef(callback);
  cb.current = callback;
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    void startDeepLinkIntake<S>((s) => cb.current(s), parse).then((f) => {
      if (gone) f();
      else stop = f;
    });
    return () => {
      gone = true;
      stop?.();
    };
  }, [parse]);
}
