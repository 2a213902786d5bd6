import { rawErrorText } from "../../lib/bridge";
import { command, ignored, unchecked } from "../../lib/command";

// The shell's update service reads the manifest from its own compiled-in
// endpoint and checks every release against its own key; the page only asks.

export interface UpdateDescriptor {
  version: string;
  currentVersion?: string;
  date?: string;
  body?: string;
}

// The check is read leniently below: anything but a descriptor with a version means no update.
const updaterCheck = command<Record<string, never>, unknown>("shell:updater:check", unchecked);
const updaterInstall = command<{ version: string }, void>("shell:updater:download_and_install", ignored);
const processRestart = command<Record<string, never>, void>("shell:process:restart", ignored);

/** A shell without a self-update service. */
export function isUpdaterUnavailable(e: unknown): boolean {
  return /is not available in this shell/.test(rawErrorText(e));
}

/** The browser preview: its web host runs the back end alone, with none of the window's services. */
export function isBrowserPreview(e: unknown): boolean {
  return /^Command shell:\S+ not found$/.test(rawErrorText(e));
}

export async function checkForUpdate(): Promise<UpdateDescriptor | null> {
  const found = (await updaterCheck({})) as UpdateDescriptor | null;
  if (!found || typeof found !== "object" || typeof found.version !== "string") return null;
  return found;
}

export async function installAndRelaunch(update: UpdateDescriptor): Promise<void> {
  await updaterInstall({ version: update.version });
  await processRestart({});
}
