import { command, listOf, nullable, shape } from "../../lib/command";
import type { LinkQuality, ReachRow, StunResult } from "./network";

export const vcStunProbe = command<{ servers: string[]; count: number }, StunResult | null>(
  "vc_stun_probe",
  nullable(shape<StunResult>({ servers: listOf(shape({})) })),
);
export const vcReachability = command<{ targets: Array<Record<string, unknown>> }, ReachRow[]>(
  "vc_reachability",
  listOf<ReachRow>(shape<ReachRow>({})),
);
export const vcLinkQuality = command<void, LinkQuality | null>("vc_link_quality", nullable(shape<LinkQuality>({})));
