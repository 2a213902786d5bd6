import { APP_VERSION } from "../version";

/** Outside endpoint of the speed test: M-Lab's locate service (version 2). Tests point it elsewhere. */
export const SPEED_TEST_SETTINGS = {
  locateUrl: "https://locate.measurementlab.net/v2/nearest/ndt/ndt7",
};

export interface TcpInfo {
  MinRTT?: number;
  RTT?: number;
  BytesSent?: number;
  BytesRetrans?: number;
}
export interface ClientData {
  MeanClientMbps?: number;
}
export interface Measurement {
  Source?: string;
  Data?: ClientData;
}
export interface Completion {
  LastClientMeasurement?: ClientData;
  LastServerMeasurement?: { TCPInfo?: TcpInfo };
}
export interface ServerInfo {
  location?: { city?: string; country?: string };
  machine?: string;
}

export interface SpeedCallbacks {
  error: (err: unknown) => void;
  serverChosen: (server: ServerInfo) => void;
  downloadStart: () => void;
  downloadMeasurement: (m: Measurement) => void;
  downloadComplete: (c: Completion) => void;
  uploadStart: () => void;
  uploadMeasurement: (m: Measurement) => void;
  uploadComplete: (c: Completion) => void;
}

/** Runs one ndt7 test (locate, download, upload), reporting through the callbacks. */
export type SpeedClient = (callbacks: SpeedCallbacks) => Promise<unknown>;

const ndt7Client: SpeedClient = async (callbacks) => {
  const [{ default: ndt7 }, down, up] = await Promise.all([
    import("@m-lab/ndt7"),
    import("@m-lab/ndt7/src/ndt7-download-worker.js?url"),
    import("@m-lab/ndt7/src/ndt7-upload-worker.js?url"),
  ]);
  return ndt7.test(
    {
      userAcceptedDataPolicy: true,
      downloadworkerfile: down.default,
      uploadworkerfile: up.default,
      loadbalancer: SPEED_TEST_SETTINGS.locateUrl,
      metadata: { client_name: "network-xuqa", client_version: APP_VERSION },
    },
    callbacks as unknown as Record<string, (data: never) => void>,
  );
};

let client: SpeedClient = ndt7Client;

export function speedClient(): SpeedClient {
  return client;
}

/** Replaces the measuring client (tests); no argument restores the ndt7 one. */
export function setSpeedClient(next?: SpeedClient): void {
  client = next ?? ndt7Client;
}
