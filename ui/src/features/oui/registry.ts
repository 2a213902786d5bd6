// Placeholder until the registry module lands: built-in table and MAC parsing only;
// the download refresh is a no-op here.

const BUILTIN: Array<[string[], string]> = [
  [["00000C", "001AA1", "001B0C", "002545", "F4CFE2", "0018B9"], "Cisco Systems"],
  [["00180A", "881544", "E0553D"], "Cisco Meraki"],
  [["000393", "001B63", "A45E60", "F01898", "3C0754", "ACBC32", "DCA904", "F0766F"], "Apple"],
  [["001422", "B8CA3A", "180373", "F8BC12", "00219B"], "Dell"],
  [["001B78", "0025B3", "984BE1", "00237D"], "Hewlett Packard"],
  [["3CD92B"], "HP Enterprise"],
  [["000B86", "24DEC6", "94B40F", "6CF37F"], "Aruba Networks"],
  [["000585", "3C8AB0", "2C6BF5", "009069"], "Juniper Networks"],
  [["001C73", "444CA8", "28993A"], "Arista Networks"],
  [["00156D", "24A43C", "788A20", "FCECDA", "687251"], "Ubiquiti"],
  [["000C42", "4C5E0C", "64D154", "DC2C6E"], "MikroTik"],
  [["00095B", "20E52A", "A040A0", "9C3DCF"], "Netgear"],
  [["14CC20", "50C7BF", "A42BB0", "EC086B"], "TP-Link"],
  [["00055D", "1C7EE5", "78542E"], "D-Link"],
  [["000625", "48F8B3"], "Linksys"],
  [["00090F", "906CAC", "704CA5"], "Fortinet"],
  [["001B17", "08306B"], "Palo Alto Networks"],
  [["001B21", "001E67", "3CA9F4", "A08869", "8C1645"], "Intel"],
  [["00E04C"], "Realtek"],
  [["001018"], "Broadcom"],
  [["00044B", "48B02D"], "NVIDIA"],
  [["000569", "000C29", "005056", "001C14"], "VMware"],
  [["00155D"], "Microsoft (Hyper-V)"],
  [["0003FF"], "Microsoft"],
  [["525400"], "QEMU/KVM"],
  [["080027"], "VirtualBox"],
  [["0000F0", "342387", "8C7712", "5C0A5B"], "Samsung"],
  [["001882", "4846FB", "80FB06", "F49FF3"], "Huawei"],
  [["001A11", "F4F5D8", "3C5AB4"], "Google"],
  [["44650D", "F0272D", "6837E9"], "Amazon"],
  [["B827EB", "DCA632", "E45F01", "28CDC1"], "Raspberry Pi"],
  [["240AC4", "30AEA4", "84F3EB", "A4CF12"], "Espressif"],
  [["001132", "9009D0"], "Synology"],
  [["00089B", "245EBE"], "QNAP"],
  [["000E58", "5CAAFD"], "Sonos"],
  [["001349"], "Zyxel"],
  [["001392", "2C5D93"], "Ruckus"],
  [["00051E", "006069"], "Brocade"],
  [["001977"], "Extreme Networks"],
];

const table: Map<string, string> = new Map(BUILTIN.flatMap(([ouis, vendor]) => ouis.map((o) => [o, vendor] as [string, string])));
const version = 0;
const listeners = new Set<() => void>();

export const BUILTIN_OUI_COUNT = 116;

export interface MacInfo {
  normalized: string;
  oui: string;
  vendor: string | null;
  isMulticast: boolean;
  isLocallyAdministered: boolean;
  full: boolean;
}

export function lookupVendor(oui: string): string | null {
  return table.get(oui.toUpperCase()) ?? null;
}

export function parseMac(text: string): MacInfo | null {
  const digits = text.replace(/[^0-9a-fA-F]/g, "").toUpperCase();
  if (digits.length !== 6 && digits.length !== 12) return null;
  const oui = digits.slice(0, 6);
  const first = parseInt(digits.slice(0, 2), 16);
  return {
    normalized: digits.match(/../g)!.join(":"),
    oui,
    vendor: lookupVendor(oui),
    isMulticast: (first & 1) !== 0,
    isLocallyAdministered: (first & 2) !== 0,
    full: digits.length === 12,
  };
}

export function subscribeOuiRegistry(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function ouiRegistryVersion(): number {
  return version;
}

export function ouiRegistrySize(): number {
  return table.size;
}

export function refreshOuiRegistry(): void {
  // the download lives in the registry module proper
}
