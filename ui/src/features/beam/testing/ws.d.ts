// The few parts of the `ws` package (a dependency of jsdom) that the relay stand-in uses.
declare module "ws" {
  import type { EventEmitter } from "node:events";
  import type { IncomingMessage } from "node:http";

  export class WebSocket extends EventEmitter {
    constructor(url: string);
    readonly readyState: number;
    send(data: string): void;
    close(): void;
    on(event: "message", cb: (data: { toString(): string }, isBinary: boolean) => void): this;
    on(event: string, cb: (...args: never[]) => void): this;
  }

  export class WebSocketServer extends EventEmitter {
    constructor(options: { host: string; port: number });
    address(): { port: number };
    close(cb?: () => void): void;
    on(event: "connection", cb: (ws: WebSocket, req: IncomingMessage) => void): this;
    on(event: string, cb: (...args: never[]) => void): this;
  }
}
