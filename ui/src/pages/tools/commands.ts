import { command, ignored, nullable, shape, unchecked } from "../../lib/command";

export interface GeoAnswer {
  hasDatabase?: boolean;
  city?: string | null;
  country?: string | null;
}

export const geoipLookup = command<{ ip: string }, GeoAnswer | null>("geoip_lookup", nullable(shape<GeoAnswer>({})));
/** The shell's save dialog; the caller takes only a non-empty string as a chosen path. */
export const showSaveDialog = command<
  { title: string; defaultPath: string; filters: Array<{ name: string; extensions: string[] }> },
  unknown
>("shell:dialog:save", unchecked);
export const writeFile = command<{ path: string; data: number[] }, void>("shell:fs:write_file", ignored);
