import { errorText, rawInvoke } from "../../frame/bridge";

// Where releases are announced. The shell's update service fetches it; tests
// replace it with a local address (or nothing is fetched at all).
export const updateSettings = {
  endpoint: "https://api.vextorin.app/storage/v1/object/public/releases/latest.json",
};

export interface UpdateDescriptor {
  version: string;
  currentVersion?: string;
  date?: string;
  body?: string;
}

/** A shell without a self-update service (the Linux build: updates come from the package manager). */
export function isUpdaterUnavailable(e: unknown): boolean {
  return /is not available in this shell/.test(errorText(e));
}

export async function checkForUpdate(): Promise<UpdateDescriptor | null> {
  const found = await rawInvoke<UpdateDescriptor | null>("shell:updater:check", { endpoints: [updateSettings.endpoint] });
  if (!found || typeof found !== "object" || typeof found.version !== "string") return null;
  return found;
}

export async function installAndRelaunch(update: UpdateDescriptor): Promise<void> {
  await rawInvoke("shell:updater:download_and_install", { version: update.version, endpoints: [updateSettings.endpoint] });
  await rawInvoke("shell:process:restart", {});
}
