import type { Translate } from "../../i18n/message";

// What the pane writes for a host-key decision of the SSH session, in the language `t` speaks.
export function hostKeyLines(p: { host?: string; status?: string; expected?: string; got?: string }, t: Translate): string[] {
  const host = p.host ?? "";
  const got = p.got ?? "";
  const say = (key: string, values?: Record<string, string>) => t(`terminal.hostKey.${key}`, values);
  const red = (s: string) => `\x1b[31m${s}\x1b[0m`;
  const yellow = (s: string) => `\x1b[33m${s}\x1b[0m`;
  switch (p.status) {
    case "changed":
      return [
        red(`⚠ ${say("changed", { host })}`),
        red(`  ${say("expected", { fingerprint: p.expected ?? "" })}`),
        red(`  ${say("received", { fingerprint: got })}`),
      ];
    case "store-reset":
      return [yellow(`⚠ ${say("storeReset")}`), yellow(`  ${say("verify", { host, fingerprint: got })}`)];
    case "pin-failed":
      return [yellow(`⚠ ${say("pinFailed", { host })}`)];
    default:
      return [`\x1b[90m✓ ${say("pinned", { host, fingerprint: got })}\x1b[0m`];
  }
}
