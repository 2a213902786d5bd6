import { describe, expect, it } from "vitest";
import i18next from "i18next";
import { initI18n } from "../../i18n";
import { exportTopologySvg, hslTripletToRgb, textWidth } from "./exportSvg";
import { buildTopology, edgeTime, layoutTopology, NODE_W, pickTopologyInterface, shorten, topologyHost, type TopologyInput } from "./graph";

initI18n();

const hop = (ttl: number, host: string | null, over = {}) => ({
  ttl,
  hosts: host === null ? [] : [host],
  recv: host === null ? 0 : 5,
  lossPct: host === null ? 100 : 0,
  lastMs: host === null ? null : 10,
  avgMs: host === null ? null : 10,
  ...over,
});

const base: TopologyInput = {
  host: { name: "eth0", ip: "192.0.2.10", mac: "52:54:00:aa:bb:cc" },
  gateway: null,
  hops: [],
  target: null,
  neighbors: [],
  lanHosts: [],
};

const lan = (ip: string, hostname: string | null = null) => ({ ip, hostname, mac: null, openPorts: [] });

describe("edgeTime", () => {
  it.each([
    [12.34, "12.3 ms"],
    [123.4, "123 ms"],
    [100, "100 ms"],
    [null, null],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
  ])("%s -> %s", (ms, text) => expect(edgeTime(ms)).toBe(text));
});

describe("buildTopology", () => {
  it("folds a hop at the gateway's address into the gateway and links the next hop from it", () => {
    const g = buildTopology({
      ...base,
      gateway: " 192.0.2.1 ",
      hops: [hop(1, "192.0.2.1"), hop(2, "198.51.100.1")],
      target: { label: "example.com", ip: "203.0.113.5" },
    });
    expect(g.nodes.map((n) => [n.id, n.layer])).toEqual([
      ["this-host", 0],
      ["gateway", 1],
      ["hop-2", 2],
      ["target", 3],
    ]);
    expect(g.edges.map((e) => `${e.from}>${e.to}`)).toEqual(["this-host>gateway", "gateway>hop-2", "hop-2>target"]);
  });

  it("without a target the last answering hop is drawn as the target", () => {
    const g = buildTopology({ ...base, hops: [hop(1, "198.51.100.1"), hop(2, "198.51.100.2"), hop(3, null)] });
    expect(g.nodes.map((n) => `${n.id}:${n.kind}:${n.label}`)).toEqual([
      "this-host:this-host:This host (eth0)",
      "hop-1:hop:198.51.100.1",
      "hop-2:target:198.51.100.2",
      "hop-3:hop:* * *",
    ]);
  });

  it("labels edges with time and loss, warning on loss or slow hops", () => {
    const g = buildTopology({
      ...base,
      hops: [
        hop(1, "198.51.100.1", { lastMs: 12.34 }),
        hop(2, "198.51.100.2", { lastMs: null, avgMs: null, lossPct: 25 }),
        hop(3, "198.51.100.3", { lastMs: 123.4, avgMs: 160 }),
      ],
    });
    expect(g.edges.map((e) => [e.label, e.warn])).toEqual([
      ["12.3 ms", false],
      ["· 25% loss", true],
      ["123 ms", true],
    ]);
  });

  it("skips LAN hosts already drawn by address, a hop's router included", () => {
    const g = buildTopology({
      ...base,
      gateway: "192.0.2.1",
      hops: [hop(1, "192.0.2.1"), hop(2, "198.51.100.1")],
      target: { label: "example.com", ip: "203.0.113.5" },
      neighbors: [
        {
          protocol: "LLDP",
          deviceId: "sw1",
          portId: "ge-0/0/1",
          platform: null,
          software: null,
          vlan: null,
          capabilities: [],
          mgmtAddress: "192.0.2.3",
          portDescription: null,
          sourceMac: "00:11:22:33:44:55",
          ttl: null,
        },
      ],
      lanHosts: [
        lan("192.0.2.10"),
        lan("192.0.2.1"),
        lan("203.0.113.5"),
        lan("192.0.2.3"),
        lan("198.51.100.1"),
        lan("192.0.2.50", "nas"),
        lan("192.0.2.50"),
      ],
    });
    const hosts = g.nodes.filter((n) => n.kind === "host");
    expect(hosts.map((n) => [n.id, n.label, n.sublabel, n.layer])).toEqual([["host-192.0.2.50", "nas", "192.0.2.50", 2]]);
    expect(g.edges.filter((e) => e.soft).every((e) => e.from === "gateway")).toBe(true);
    const sw = g.nodes.find((n) => n.kind === "switch")!;
    expect(sw).toMatchObject({ id: "switch-00:11:22:33:44:55-ge-0/0/1", label: "sw1", sublabel: "192.0.2.3", layer: 1 });
  });

  it("with no gateway, path or neighbours, LAN hosts sit in column 1", () => {
    const g = buildTopology({ ...base, lanHosts: [lan("192.0.2.20"), lan("192.0.2.21")] });
    const m = layoutTopology(g, 0);
    expect(m.nodes.map((n) => [n.id, n.x, n.y])).toEqual([
      ["this-host", 24, 66],
      ["host-192.0.2.20", 288, 24],
      ["host-192.0.2.21", 288, 108],
    ]);
    expect(m.height).toBe(2 * 56 + 28 + 48);
    expect(m.width).toBe(2 * 168 + 96 + 48);
    expect(layoutTopology(g, 1000).width).toBe(1000);
  });
});

describe("helpers", () => {
  it("picks the first real interface and its /24", () => {
    const picked = pickTopologyInterface([
      { name: "lo", ipv4: ["127.0.0.1"], mac: "00:00:00:00:00:00", is_loopback: true },
      { name: "tun0", ipv4: ["10.8.0.2"], mac: null, is_loopback: false },
      { name: "eth0", ipv4: ["127.0.1.1", "192.0.2.10"], mac: "52:54:00:aa:bb:cc", is_loopback: false },
    ]);
    expect(picked).toMatchObject({ ip: "192.0.2.10", cidr: "192.0.2.0/24", iface: { name: "eth0" } });
  });

  it.each([
    [
      "the path's interface, not the first one",
      { ip: "10.51.1.2", iface: "c0" },
      { name: "c0", ip: "10.51.1.2", mac: "52:54:00:00:00:c0" },
    ],
    ["an interface found by its address", { ip: "10.51.1.2", iface: null }, { name: "c0", ip: "10.51.1.2", mac: "52:54:00:00:00:c0" }],
    ["an interface the list does not hold", { ip: "10.9.9.9", iface: "wg0" }, { name: "wg0", ip: "10.9.9.9", mac: null }],
    ["no path: the first real interface", null, { name: "eth0", ip: "192.0.2.2", mac: "52:54:00:00:00:e0" }],
  ])("the local node: %s", (_, via, want) => {
    const list = [
      { name: "eth0", ipv4: ["192.0.2.2"], mac: "52:54:00:00:00:e0", is_loopback: false },
      { name: "c0", ipv4: ["10.51.1.2"], mac: "52:54:00:00:00:c0", is_loopback: false },
    ];
    expect(topologyHost(list, via)).toEqual(want);
  });

  it("shortens to n characters with an ellipsis", () => {
    expect(shorten("abcdef", 6)).toBe("abcdef");
    expect(shorten("abcdefg", 6)).toBe("abcde…");
  });

  it.each([
    ["250 95% 67%", "rgb(118, 91, 251)"],
    ["0 0% 100%", "rgb(255, 255, 255)"],
    ["", "#888888"],
    ["red", "#888888"],
  ])("hsl %j -> %s", (v, rgb) => expect(hslTripletToRgb(v)).toBe(rgb));

  it("the exported document has the declaration, header, footer and escaped labels", () => {
    const m = layoutTopology(buildTopology({ ...base, lanHosts: [lan("192.0.2.9", "a<b&c")] }), 0);
    const svg = exportTopologySvg(m, () => "250 95% 67%");
    expect(svg.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg')).toBe(true);
    expect(svg).toContain(`height="${m.height + 96}"`);
    expect(svg).toContain(">Network Topology</text>");
    expect(svg).toContain("a&lt;b&amp;c");
    expect(svg).not.toContain("var(--");
    expect(new DOMParser().parseFromString(svg, "image/svg+xml").querySelector("parsererror")).toBeNull();
  });
});

describe("the destination is drawn once", () => {
  const hops2 = [hop(1, "10.112.0.1"), hop(2, "10.112.0.2")];
  it.each<[string, Partial<TopologyInput>, string[], string[]]>([
    [
      "a trace of two hops",
      { hops: hops2, target: { label: "münchen.example.test", ip: "10.112.0.2" } },
      ["this-host:this-host", "hop-1:hop", "hop-2:target:münchen.example.test"],
      ["this-host>hop-1", "hop-1>hop-2"],
    ],
    [
      "a trace of one hop",
      { hops: [hop(1, "10.112.0.2")], target: { label: "münchen.example.test", ip: "10.112.0.2" } },
      ["this-host:this-host", "hop-1:target:münchen.example.test"],
      ["this-host>hop-1"],
    ],
    [
      "a target at the gateway's address",
      { gateway: "10.112.0.1", hops: [hop(1, "10.112.0.1")], target: { label: "router.example.test", ip: "10.112.0.1" } },
      ["this-host:this-host", "gateway:gateway"],
      ["this-host>gateway"],
    ],
    [
      "a target the trace did not reach",
      { hops: hops2, target: { label: "far.example.test", ip: "10.112.9.9" } },
      ["this-host:this-host", "hop-1:hop", "hop-2:hop", "target:target:far.example.test"],
      ["this-host>hop-1", "hop-1>hop-2", "hop-2>target"],
    ],
    [
      "a target not resolved",
      { hops: hops2, target: { label: "nowhere.example.test", ip: null } },
      ["this-host:this-host", "hop-1:hop", "hop-2:hop", "target:target:nowhere.example.test"],
      ["this-host>hop-1", "hop-1>hop-2", "hop-2>target"],
    ],
  ])("%s", (_, input, nodes, edges) => {
    const g = buildTopology({ ...base, ...input });
    expect(g.nodes.map((n) => [n.id, n.kind, n.kind === "target" ? n.label : null].filter(Boolean).join(":"))).toEqual(nodes);
    expect(g.edges.map((e) => `${e.from}>${e.to}`)).toEqual(edges);
    // the merged node keeps its address and says it is the target
    const target = g.nodes.find((n) => n.detail.some((d) => d.includes(input.target!.label)));
    expect(target).toBeDefined();
  });
});

describe("the exported map keeps its words inside their shapes", () => {
  const texts = (svg: string) =>
    [...svg.matchAll(/<text x="([\d.]+)" y="[\d.]+"([^>]*)font-size="(\d+)"[^>]*font-family="([^"]+)">([^<]*)<\/text>/g)].map((m) => ({
      x: Number(m[1]),
      middle: m[2].includes('text-anchor="middle"'),
      size: Number(m[3]),
      family: m[4],
      text: m[5]
        .replace(/&amp;/g, "&")
        .replace(/&lt;/g, "<")
        .replace(/&gt;/g, ">")
        .replace(/&quot;/g, '"')
        .replace(/&apos;/g, "'"),
    }));

  it.each(["en", "fr", "zh"])("in %s, a long target, a lossy link and LAN hosts beside the path", (lng) => {
    const t = i18next.getFixedT(lng, "common");
    const say = (key: string, values?: Record<string, string | number>) => t(`topology.graph.${key}`, values);
    const g = buildTopology(
      {
        ...base,
        gateway: "10.112.0.1",
        hops: [hop(1, "10.112.0.1"), hop(2, "10.112.0.2", { lastMs: 0.1, avgMs: 0.1, lossPct: 42 })],
        target: { label: "münchen-rechenzentrum-nord.example.test", ip: "10.112.0.2" },
        lanHosts: [lan("10.112.0.7", "drucker-im-zweiten-stock.example.test"), lan("10.112.0.8", "会议室打印机会议室打印机.example.test")],
      },
      say,
    );
    const map = layoutTopology(g, 900);
    const svg = exportTopologySvg(map, () => "250 95% 67%");
    const words = texts(svg);
    const inNodes = words.filter((w) => w.x === 42);
    expect(inNodes.length).toBeGreaterThanOrEqual(2 * g.nodes.length - 1);
    for (const w of inNodes) expect(textWidth(w.text, w.size, w.family)).toBeLessThanOrEqual(NODE_W - 42);
    // every link label sits in the gap between the columns it joins, clear of every node
    const onLinks = words.filter((w) => w.middle);
    expect(onLinks.length).toBeGreaterThanOrEqual(2);
    for (const w of onLinks) {
      const half = textWidth(w.text, w.size, w.family) / 2;
      for (const n of map.nodes) expect(w.x + half <= n.x || w.x - half >= n.x + NODE_W).toBe(true);
    }
  });
});
