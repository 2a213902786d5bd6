import { boolean, command, ignored, listOf, nullable, number, shape, text } from "../../lib/command";

export interface TlsSummary {
  subject: string;
  issuer: string;
  notBefore: string;
  notAfter: string;
  daysRemaining: number;
  sans: string[];
  serial: string;
  sigAlg: string;
  version?: string | null;
  expired: boolean;
  selfSigned: boolean;
}

/** Closed: the host refused (nothing listens); filtered: no answer in time, or an ICMP error. */
export type PortState = "open" | "closed" | "filtered";

export interface PortResult {
  port: number;
  open: boolean;
  service: string | null;
  state: PortState;
}

export interface DnsRecord {
  name: string;
  rtype: string;
  /** Null for an answer of the hosts file: no server sent a TTL. */
  ttl: number | null;
  value: string;
}
export interface DnsResult {
  records: DnsRecord[];
  queryMs: number;
  resolver: string;
}

export interface WhoisResult {
  source: string;
  text: string;
}

export const tlsInspect = command<{ host: string; port: number }, TlsSummary>(
  "tls_inspect",
  shape<TlsSummary>({
    daysRemaining: number,
    sans: listOf<string>(text),
    expired: boolean,
    selfSigned: boolean,
  }),
);

export const parsePortsSpec = command<{ spec: string }, number[]>("parse_ports_spec", listOf<number>(number));

export const portScan = command<{ target: string; ports: number[]; timeoutMs: number }, PortResult[]>(
  "port_scan",
  listOf<PortResult>(shape<PortResult>({ port: number, open: boolean, service: nullable(text), state: text })),
);

export const dnsLookup = command<{ host: string; record: string; server: string | null }, DnsResult>(
  "dns_lookup",
  shape<DnsResult>({ records: listOf<DnsRecord>(shape<DnsRecord>({ value: text })), queryMs: number }),
);

export const whoisLookup = command<{ query: string }, WhoisResult>("whois_lookup", shape<WhoisResult>({ text: text }));

export const wakeOnLan = command<{ mac: string; broadcast: string | null }, void>("wake_on_lan", ignored);
