import { readCheckLink, type CheckSession } from "./checkLink";
import { useDeepLinkIntake } from "./deepLinks";

/** Feeds check links the system opens the application with to `onSession`. */
export function DeepLinkIntake({ onSession }: { onSession: (session: CheckSession) => void }): null {
  useDeepLinkIntake(onSession, readCheckLink);
  return null;
}
