/** Why a typed host cannot be asked, as a text key with its values; null when it can. */
export interface HostRefusal {
  key: string;
  values: { host: string };
}

const IPV4 = /^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}$/;
// Letters, digits, underscores (SRV and PTR names) and inner hyphens, after IDNA.
const LABEL = /^[a-z0-9_](?:[a-z0-9_-]{0,61}[a-z0-9_])?$/;
const ZONE = /^[A-Za-z0-9_.-]{1,64}$/;
// What would end the host part of a URL, so the parse below sees the whole text as a host.
const NOT_IN_A_NAME = /[\s/?#@:\\[\]%]/;

function isIpv6(text: string): boolean {
  if (!/^[0-9A-Fa-f:.]+$/.test(text) || !text.includes(":")) return false;
  try {
    return new URL(`http://[${text}]/`).hostname.length > 2;
  } catch {
    return false;
  }
}

function asciiLabel(label: string): string | null {
  if (/^[\x21-\x7e]*$/.test(label)) return label.toLowerCase();
  try {
    // The back end converts names with IDNA the same way: Unicode letters are fine. One label
    // at a time, so a name ending in digits is not read as an address here.
    return new URL(`http://${label}/`).hostname;
  } catch {
    return null;
  }
}

function isHostName(text: string): boolean {
  if (NOT_IN_A_NAME.test(text)) return false;
  const labels = (text.endsWith(".") ? text.slice(0, -1) : text).split(".").map(asciiLabel);
  const name = labels.join(".");
  return name.length > 0 && name.length <= 253 && labels.every((label) => label !== null && LABEL.test(label));
}

/**
 * Whether `typed` can be asked as a host: an IP literal, or a host name. An IPv6 address may
 * carry a zone (fe80::1%eth1) only where the tool can use one. Blank text is left to the form.
 */
export function hostRefusal(typed: string, { zone = false }: { zone?: boolean } = {}): HostRefusal | null {
  const host = typed.trim();
  if (host === "" || IPV4.test(host) || isIpv6(host)) return null;
  const cut = host.indexOf("%");
  if (cut > 0 && isIpv6(host.slice(0, cut)) && ZONE.test(host.slice(cut + 1))) {
    return zone ? null : { key: "hostField.zone", values: { host } };
  }
  return isHostName(host) ? null : { key: "hostField.notAHost", values: { host } };
}
