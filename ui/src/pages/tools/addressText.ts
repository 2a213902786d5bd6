import type { TFunction } from "i18next";
import type { AddressClass } from "./lib/classify";

// The address table keeps its English words (its tests and the descriptions of special blocks
// stay English); these are the words the page shows in the chosen language.
const CATEGORY: Record<string, string> = {
  "Limited broadcast": "tools.addressClass.category.limitedBroadcast",
  '"This" network': "tools.addressClass.category.thisNetwork",
  Loopback: "tools.addressClass.category.loopback",
  Private: "tools.addressClass.category.private",
  "Shared (CGNAT)": "tools.addressClass.category.shared",
  "Link-local": "tools.addressClass.category.linkLocal",
  Documentation: "tools.addressClass.category.documentation",
  Benchmarking: "tools.addressClass.category.benchmarking",
  "6to4 anycast": "tools.addressClass.category.anycast6to4",
  Multicast: "tools.addressClass.category.multicast",
  Reserved: "tools.addressClass.category.reserved",
  "IETF protocol": "tools.addressClass.category.ietf",
  Unspecified: "tools.addressClass.category.unspecified",
  "IPv4-mapped": "tools.addressClass.category.ipv4Mapped",
  NAT64: "tools.addressClass.category.nat64",
  Discard: "tools.addressClass.category.discard",
  "6to4": "tools.addressClass.category.sixToFour",
  "Unique local (ULA)": "tools.addressClass.category.uniqueLocal",
  "Global unicast": "tools.addressClass.category.globalUnicast",
  Public: "tools.addressClass.category.public",
};

const SCOPE: Record<string, string> = {
  special: "tools.addressClass.scope.special",
  unspecified: "tools.addressClass.scope.unspecified",
  loopback: "tools.addressClass.scope.loopback",
  private: "tools.addressClass.scope.private",
  "link-local": "tools.addressClass.scope.linkLocal",
  reserved: "tools.addressClass.scope.reserved",
  multicast: "tools.addressClass.scope.multicast",
  global: "tools.addressClass.scope.global",
};

// Only the texts for addresses outside the special blocks; those blocks' own notes stay English.
const DESCRIPTION: Record<string, string> = {
  "Globally routable unicast address.": "tools.addressClass.description.globalUnicast",
  "Not currently allocated for general use.": "tools.addressClass.description.unallocated",
};

const LEGACY: Record<string, string> = {
  "D (multicast)": "tools.addressClass.legacy.multicastClass",
  "E (reserved)": "tools.addressClass.legacy.reservedClass",
};

const shown = (table: Record<string, string>, t: TFunction, text: string, values?: Record<string, string>) =>
  text in table ? t(table[text], values) : text;

export const categoryText = (t: TFunction, c: AddressClass) => shown(CATEGORY, t, c.category);
export const scopeText = (t: TFunction, scope: string) => shown(SCOPE, t, scope);
export const descriptionText = (t: TFunction, c: AddressClass) => shown(DESCRIPTION, t, c.description);
export const legacyText = (t: TFunction, legacy: string) => shown(LEGACY, t, legacy, { letter: legacy.charAt(0) });
