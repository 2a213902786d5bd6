export interface DhcpOffer {
  serverIp: string;
  offeredIp: string | null;
  subnet: string | null;
  router: string | null;
  dns: string[];
  leaseSecs: number | null;
}

export interface LanDevice {
  source: string;
  name: string;
  address: string | null;
  details: string | null;
  /** On the last row only, when the list filled up: how many answers were left out. */
  ignored?: number;
}

export interface WifiNetwork {
  ssid: string;
  bssid: string | null;
  channel: string | null;
  signal: number | null;
  security: string | null;
  band: string | null;
}
