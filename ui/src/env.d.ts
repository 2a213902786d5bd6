declare const __APP_VERSION__: string;

interface VextorinHostBridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, cb: (payload: unknown) => void): () => void;
  emit(event: string, payloadJson: string): void;
}

interface Window {
  __VEXTORIN__?: VextorinHostBridge;
}
