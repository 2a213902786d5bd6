import { command, listOf, shape, text } from "../../lib/command";

export interface SweptHost {
  ip: string;
  hostname: string | null;
  mac: string | null;
  openPorts: number[];
}

/** Sweeps a block for live hosts, probing the given ports on each. */
export const subnetSweep = command<{ cidr: string; ports: number[] }, SweptHost[]>(
  "subnet_sweep",
  listOf<SweptHost>(shape<SweptHost>({ ip: text })),
);
