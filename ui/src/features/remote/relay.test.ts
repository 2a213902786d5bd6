// @vitest-environment node
// Node's own environment: fetch is Node's, so its AbortSignal must be too (a
// jsdom one is refused by some Node releases). The one-device mode, which needs
// the web view's storage, is tested in relayLoopback.test.ts.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { DECRYPT_TEXT, isLoopbackRelay, RelayClient, relaySettings, TIMEOUT_TEXT } from "./relay";
import type { RemoteCheckRequest } from "./types";

// A stand-in for the hosted relay on 127.0.0.1: keeps blobs by id and slot.
let server: Server;
let base = "";
const blobs = new Map<string, string>();
const seen: Array<{ method: string; url: string; headers: IncomingMessage["headers"]; body: string }> = [];
let override: ((res: ServerResponse) => boolean) | null = null;

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      seen.push({ method: req.method ?? "", url: req.url ?? "", headers: req.headers, body });
      if (override?.(res)) return;
      const q = new URL(req.url ?? "", "http://x").searchParams;
      const k = `${q.get("id")}/${q.get("slot")}`;
      if (req.method === "POST") {
        blobs.set(k, JSON.parse(body).blob);
        res.writeHead(201).end();
      } else if (blobs.has(k)) {
        res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify({ blob: blobs.get(k) }));
      } else res.writeHead(404).end();
    });
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/functions/v1/xuqa-relay`;
});

afterAll(() => new Promise<void>((r) => server.close(() => r())));

afterEach(() => {
  Object.assign(relaySettings, { url: "", apiKey: "", timeoutMs: 12_000 });
  override = null;
  seen.length = 0;
  blobs.clear();
  vi.restoreAllMocks();
});

const KEY = "k".repeat(43);
const REQUEST: RemoteCheckRequest = { v: 1, id: "a1b2", createdAt: 1, note: "secret note", battery: [{ kind: "health" }] };

function useRelay() {
  Object.assign(relaySettings, { url: base, apiKey: "public.api.key" });
}

describe("relay client over a relay", () => {
  it("files a sealed request the relay cannot read, with both auth headers, and reads it back", async () => {
    useRelay();
    expect(isLoopbackRelay()).toBe(false);
    await RelayClient.putRequest(REQUEST, KEY);
    const post = seen[0];
    expect(post.method).toBe("POST");
    expect(post.url).toBe("/functions/v1/xuqa-relay?id=a1b2&slot=job");
    expect(post.headers.apikey).toBe("public.api.key");
    expect(post.headers.authorization).toBe("Bearer public.api.key");
    expect(post.headers["content-type"]).toBe("application/json");
    expect(post.body).not.toContain(KEY);
    expect(post.body).not.toContain("secret note");
    expect(seen.map((s) => s.url).join()).not.toContain(KEY);
    expect(await RelayClient.getRequest("a1b2", KEY)).toEqual(REQUEST);
    expect(await RelayClient.getResult("a1b2", KEY)).toBeNull();
  });

  it.each([
    ["204", (res: ServerResponse) => res.writeHead(204).end(), null],
    ["empty blob", (res: ServerResponse) => res.writeHead(200).end('{"blob":""}'), null],
    ["500", (res: ServerResponse) => res.writeHead(500).end(), "relay fetch failed (500)"],
  ])("a read answered %s", async (_n, answer, error) => {
    useRelay();
    override = (res) => (answer(res), true);
    const got = RelayClient.getResult("a1b2", KEY);
    if (error) await expect(got).rejects.toThrow(error);
    else expect(await got).toBeNull();
  });

  it("a refused store names the slot and the status", async () => {
    useRelay();
    override = (res) => (res.writeHead(401).end(), true);
    await expect(RelayClient.putRequest(REQUEST, KEY)).rejects.toThrow("relay rejected job (401)");
  });

  it("gives up on a relay that does not answer", async () => {
    useRelay();
    relaySettings.timeoutMs = 100;
    override = () => true; // never answers
    await expect(RelayClient.getRequest("a1b2", KEY)).rejects.toThrow(TIMEOUT_TEXT);
  });

  it("a key that differs in one character does not open the blob", async () => {
    useRelay();
    await RelayClient.putRequest(REQUEST, KEY);
    await expect(RelayClient.getRequest("a1b2", KEY.slice(0, -1) + "j")).rejects.toThrow(DECRYPT_TEXT);
  });
});
