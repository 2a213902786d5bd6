// The shapes the terminal feature's modules share, kept apart so that no module needs another for a type.

export interface ConnectionInput {
  id?: string;
  name: string;
  protocol: string;
  host: string;
  port: number;
  username: string;
  authKind: string;
}

export interface ConnectionSummary extends Required<ConnectionInput> {
  hasSecret: boolean;
  updatedAt: number;
}

export interface VaultStatus {
  exists: boolean;
  unlocked: boolean;
  /** The file is there but SQLite cannot read it: it can only be moved aside. */
  damaged?: boolean;
}

/** What the session decided about the server's host key. */
export interface HostKeyNotice {
  host?: string;
  status?: string;
  expected?: string;
  got?: string;
}
