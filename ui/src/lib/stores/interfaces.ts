import { create } from "zustand";
import { isDesktopShell } from "../bridge";
import { boolean, command, ignored, listOf, shape, text, unchecked } from "../command";

export interface InterfaceInfo {
  name: string;
  description?: string | null;
  ipv4: string[];
  ipv6: string[];
  mac?: string | null;
  is_up: boolean;
  is_loopback: boolean;
}

interface InterfaceState {
  list: InterfaceInfo[];
  selected: string | null;
  npcapAvailable: boolean;
  refresh: () => Promise<void>;
  select: (name: string | null) => void;
  installNpcap: () => Promise<void>;
}

/** Whether the top-bar selector offers this interface. */
export function isSelectableInterface(i: InterfaceInfo): boolean {
  if (i.name.toLowerCase().includes("loopback")) return false;
  if ((i.description ?? "").toLowerCase().includes("loopback")) return false;
  if (i.mac === "00:00:00:00:00:00") return false;
  if (!i.is_up && !i.mac) return false;
  return true;
}

const isNpcapAvailable = command<void, unknown>("is_npcap_available", unchecked);
const installNpcapCommand = command<void, void>("install_npcap", ignored);
/** The host's interfaces; the list is read by name, so each entry must carry one. */
export const listInterfaces = command<void, InterfaceInfo[]>(
  "list_interfaces",
  listOf<InterfaceInfo>(shape<InterfaceInfo>({ name: text, is_up: boolean })),
);

// Each refresh takes a ticket; only the newest one may write, so a slow older
// answer never replaces a newer list.
let latestRefresh = 0;

export const InterfaceStore = create<InterfaceState>((set, get) => ({
  list: [],
  selected: null,
  npcapAvailable: true,
  refresh: async () => {
    const ticket = ++latestRefresh;
    const current = () => ticket === latestRefresh;
    if (!isDesktopShell()) {
      set({ list: [] });
      return;
    }
    let available: boolean;
    try {
      // Only a back end that says the driver is missing gets the banner; no answer is no news.
      available = (await isNpcapAvailable()) !== false;
    } catch {
      return;
    }
    if (!current()) return;
    set({ npcapAvailable: available });
    if (!available) {
      set({ list: [] });
      return;
    }
    try {
      const list = await listInterfaces();
      if (current()) set({ list });
    } catch {
      // keep the previous list
    }
  },
  select: (name) => set({ selected: name }),
  installNpcap: async () => {
    if (!isDesktopShell()) return;
    await installNpcapCommand();
    await get().refresh();
  },
}));
