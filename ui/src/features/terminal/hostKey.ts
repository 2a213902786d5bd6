// What the pane writes for a host-key decision of the SSH session.
export function hostKeyLines(p: { host?: string; status?: string; expected?: string; got?: string }): string[] {
  const host = p.host ?? "";
  const got = p.got ?? "";
  const red = (s: string) => `\x1b[31m${s}\x1b[0m`;
  const yellow = (s: string) => `\x1b[33m${s}\x1b[0m`;
  switch (p.status) {
    case "changed":
      return [
        red(`⚠ HOST KEY CHANGED for ${host} — refusing (possible MITM)`),
        red(`  expected ${p.expected ?? ""}`),
        red(`  received ${got}`),
      ];
    case "store-reset":
      return [
        yellow("⚠ host key store was unreadable and has been reset — previous pins lost"),
        yellow(`  verify this fingerprint before trusting ${host}: ${got}`),
      ];
    case "pin-failed":
      return [yellow(`⚠ could not save the host key pin for ${host} — change detection is disabled until this is fixed`)];
    default:
      return [`\x1b[90m✓ host key pinned for ${host} — ${got}\x1b[0m`];
  }
}
