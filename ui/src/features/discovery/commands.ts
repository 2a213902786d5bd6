import { command, ignored } from "../../lib/command";

export const startDiscovery = command<{ interface: string | null }, void>("start_discovery", ignored);
export const stopDiscovery = command<void, void>("stop_discovery", ignored);
export const fixBpfPermissions = command<void, void>("fix_bpf_permissions", ignored);
