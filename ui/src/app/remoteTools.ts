// The remote check composed with the tools it runs: the health check and the path trace.
import { UNKNOWN_FAILURE } from "../lib/bridge";
import { receivedReportMarkdown } from "../features/health/markdown";
import { deriveFindings, HealthStore, isHealthy } from "../features/health/store";
import { icmpRefused, PathStore } from "../features/mtr/store";
import { batterySettings, detectOs, ICMP_REFUSED_TEXT, runSpeedTest, WINDOWS_ADMIN_TEXT } from "../features/remote/battery";
import type { Loose, RemoteCheckOutcome, RemoteTools } from "../features/remote/types";
import { failureInEnglish } from "../i18n/failure";
import { SpeedTestStore } from "../lib/speed/store";

async function health(withSpeed: boolean): Promise<RemoteCheckOutcome> {
  await HealthStore.getState().run();
  const { report, error } = HealthStore.getState();
  if (!report) return { kind: "error", taskKind: "health", message: error || "Health check failed" };
  let speed: Loose | null = null;
  if (withSpeed) {
    try {
      await runSpeedTest();
      speed = { ...SpeedTestStore.getState().result };
    } catch {
      speed = null;
    }
  }
  const issues = deriveFindings(report, speed as never).map((f) => f.label);
  return { kind: "health", report: report as never, speed, verdict: isHealthy(report) ? "healthy" : "issues", issues };
}

async function trace(target: string): Promise<RemoteCheckOutcome> {
  const path = PathStore.getState();
  const windows = detectOs() === "Windows";
  const chosen = path.protocol;
  path.setTarget(target);
  try {
    await PathStore.getState().start(!windows);
    let fellBack = false;
    if (!windows && icmpRefused(PathStore.getState())) {
      // Unprivileged ICMP is refused here; UDP probes need no privilege.
      fellBack = true;
      PathStore.getState().setProtocol("udp");
      await PathStore.getState().start(true);
    }
    const failed = PathStore.getState().error;
    if (failed) {
      // The result travels, so it carries the failure in English.
      // A failure with no words of its own is said as the trace failing.
      const told = failureInEnglish(failed.message);
      const said = told === UNKNOWN_FAILURE ? "" : told;
      const message = !failed.needsPrivilege
        ? said || "Trace failed"
        : windows
          ? WINDOWS_ADMIN_TEXT
          : fellBack
            ? ICMP_REFUSED_TEXT
            : said || "Trace failed";
      return { kind: "error", taskKind: "mtr", message };
    }
    await new Promise((r) => setTimeout(r, batterySettings.traceMs));
    const s = PathStore.getState();
    const out: RemoteCheckOutcome = { kind: "mtr", target: s.target, targetIp: s.targetIp, round: s.round, hops: s.hops };
    await PathStore.getState().stop();
    return out;
  } finally {
    PathStore.getState().setProtocol(chosen);
  }
}

export const remoteTools: RemoteTools = { health, trace, healthMarkdown: receivedReportMarkdown };
