import { command, ignored, unchecked } from "../../lib/command";

/** Whether the inbound ICMP rule is in place; read as true or false by the caller. */
export const checkIcmpFirewall = command<void, unknown>("check_icmp_firewall", unchecked);
export const fixIcmpFirewall = command<void, void>("fix_icmp_firewall", ignored);
