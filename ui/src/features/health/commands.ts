import { boolean, command, shape } from "../../lib/command";
import type { HealthReport } from "./report";
import type { FixResult } from "./remediation/history";

export const healthCheck = command<void, HealthReport>("health_check", shape<HealthReport>({}));

export interface FixRequest {
  fixId: string;
  interface: string | null;
  mtu: number | null;
  resolvers: string[] | null;
}
export const applyFix = command<{ req: FixRequest }, FixResult>("apply_fix", shape<FixResult>({ success: boolean }));
