// Minimal stand-in: the OUI registry feature replaces this module.
export interface MacInfo {
  normalized: string;
  oui: string;
  vendor: string | null;
  isMulticast: boolean;
  isLocallyAdministered: boolean;
  full: boolean;
}

export function parseMac(text: string): MacInfo | null {
  const hex = text.replace(/[^0-9a-fA-F]/g, "").toUpperCase();
  if (hex.length < 6 || hex.length > 12) return null;
  const first = parseInt(hex.slice(0, 2), 16);
  return {
    normalized: hex.match(/.{1,2}/g)!.join(":"),
    oui: hex.slice(0, 6),
    vendor: null,
    isMulticast: (first & 1) === 1,
    isLocallyAdministered: (first & 2) === 2,
    full: hex.length === 12,
  };
}

export async function refreshOuiRegistry(): Promise<void> {}
