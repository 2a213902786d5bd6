import { isDesktopShell } from "../../lib/bridge";
import { command, unchecked } from "../../lib/command";
import { parseCheckLink, type CheckSession } from "./checkLink";
import { onOpenedUrls } from "./events";

function firstSession(urls: unknown): CheckSession | null {
  const list = Array.isArray(urls) ? urls : typeof urls === "string" ? [urls] : [];
  for (const u of list) {
    const s = typeof u === "string" ? parseCheckLink(u) : null;
    if (s) return s;
  }
  return null;
}

// The launch URLs; `firstSession` judges whatever comes back.
const currentLaunchUrls = command<Record<string, never>, unknown>("shell:deep_link:get_current", unchecked);

/** Hands the first check link of the launch URLs and of every later opening to `callback`. */
export async function startCheckLinkIntake(callback: (session: CheckSession) => void): Promise<() => void> {
  const none = () => undefined;
  if (!isDesktopShell()) return none;
  const take = (urls: unknown) => {
    const s = firstSession(urls);
    if (s) callback(s);
  };
  // Listen before the launch URLs arrive, so a link opened meanwhile is not missed.
  const listening = onOpenedUrls(take).catch(() => none);
  try {
    take(await currentLaunchUrls({}));
  } catch {
    // no launch URLs to read
  }
  return listening;
}
