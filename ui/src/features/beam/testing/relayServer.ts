import { once } from "node:events";
import { WebSocket as Peer, WebSocketServer } from "ws";

/** A relay on 127.0.0.1 that passes each text frame to the other clients on the same path. */
export async function startRelay() {
  const server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  await once(server, "listening");
  const paths: string[] = [];
  const peers = new Map<Peer, string>();
  server.on("connection", (ws, req) => {
    const path = req.url ?? "";
    paths.push(path);
    peers.set(ws, path);
    ws.on("message", (data) => {
      for (const [other, p] of peers) if (other !== ws && p === path && other.readyState === 1) other.send(data.toString());
    });
    ws.on("close", () => peers.delete(ws));
  });
  const base = `ws://127.0.0.1:${server.address().port}`;
  return {
    base,
    paths,
    /** Clients connected on `path` right now. */
    count: (path: string) => [...peers.values()].filter((p) => p === path).length,
    /** A plain client of the relay, as another machine would be. */
    async client(path: string) {
      const ws = new Peer(base + path);
      const frames: string[] = [];
      ws.on("message", (d) => frames.push(d.toString()));
      await once(ws, "open");
      return { ws, frames };
    },
    close: () => {
      for (const ws of peers.keys()) ws.close();
      return new Promise<void>((done) => server.close(() => done()));
    },
  };
}
