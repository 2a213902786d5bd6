import { errorText, rawInvoke } from "../../frame/bridge";

// The shell's update service reads the manifest from its own compiled-in
// endpoint and checks every release against its own key; the page only asks.

export interface UpdateDescriptor {
  version: string;
  currentVersion?: string;
  date?: string;
  body?: string;
}

/** A shell without a self-update service. */
export function isUpdaterUnavailable(e: unknown): boolean {
  return /is not available in this shell/.test(errorText(e));
}

export async function checkForUpdate(): Promise<UpdateDescriptor | null> {
  const found = await rawInvoke<UpdateDescriptor | null>("shell:updater:check", {});
  if (!found || typeof found !== "object" || typeof found.version !== "string") return null;
  return found;
}

export async function installAndRelaunch(update: UpdateDescriptor): Promise<void> {
  await rawInvoke("shell:updater:download_and_install", { version: update.version });
  await rawInvoke("shell:process:restart", {});
}
