type Handler = (cmd: string, args: Record<string, unknown>) => unknown;

/** A stand-in for the shell's bridge: answers commands from `handler`, delivers events on `emit`. */
export function installFakeBridge(handler: Handler = () => null) {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  const subs = new Map<string, Set<(p: unknown) => void>>();
  const bridge: VextorinHostBridge = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      try {
        return Promise.resolve(handler(cmd, args));
      } catch (e) {
        return Promise.reject(e);
      }
    },
    listen: (event, cb) => {
      const set = subs.get(event) ?? new Set();
      set.add(cb);
      subs.set(event, set);
      return () => set.delete(cb);
    },
    emit: (event, json) => subs.get(event)?.forEach((cb) => cb(JSON.parse(json))),
  };
  window.__VEXTORIN__ = bridge;
  return {
    calls,
    bridge,
    emit: (event: string, payload: unknown) => bridge.emit(event, JSON.stringify(payload)),
    listenerCount: (event: string) => subs.get(event)?.size ?? 0,
    remove: () => {
      delete window.__VEXTORIN__;
    },
  };
}
