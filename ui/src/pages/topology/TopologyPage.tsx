import { useEffect, useMemo, useState, type ReactNode } from "react";
import { RefreshCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import { isDesktopShell } from "../../lib/bridge";
import { message } from "../../i18n/message";
import { saveBytes, saveText } from "../../lib/files";
import { listInterfaces } from "../../lib/stores/interfaces";
import { subnetSweep } from "../../features/sweep/commands";
import { Badge, Button, Card, Field, Input, onEnter, PageContainer, PageHeader, useElementWidth, useRun } from "../../kit";
import { SaveNote, useSave } from "../../features/runs/save";
import { useFailureText } from "../../i18n/failure";
import { DiscoveryStore } from "../../features/discovery/store";
import { HealthStore } from "../../features/health/store";
import { mtrRounds } from "../../features/mtr/events";
import { PathStore } from "../../features/mtr/store";
import { useDrawsStreams } from "../../lib/streamViews";
import { exportTopologySvg, renderPng } from "./exportSvg";
import { buildTopology, layoutTopology, pickTopologyInterface, topologyHost, type IfaceLike, type LanHost } from "./graph";
import { KIND_STYLE, LEGEND, themeColour } from "./style";
import { TopologyMap } from "./TopologyMap";

function cssVar(name: string): string {
  return getComputedStyle(document.documentElement).getPropertyValue(`--${name}`);
}

function SourceCard({ label, ok, text }: { label: string; ok: boolean; text: string }) {
  const { t } = useTranslation("common");
  return (
    <Card className="flex flex-col gap-1 p-4">
      <div className="flex items-center gap-2">
        <span className="eyebrow">{label}</span>
        {ok && <Badge variant="success">{t("topology.live")}</Badge>}
      </div>
      <span className="text-sm text-on-surface-variant">{text}</span>
    </Card>
  );
}

const NO_HOSTS: LanHost[] = [];

export default function TopologyPage() {
  const { t } = useTranslation("common");
  const desktop = isDesktopShell();
  const [interfaces, setInterfaces] = useState<readonly IfaceLike[]>([]);
  const [refreshing, setRefreshing] = useState(false);
  const [cidr, setCidr] = useState("192.168.1.0/24");
  // The block a scan ran on is kept with its hosts: what the field holds may have changed since.
  const { result: swept, failure: scanFailure, busy: scanning, run: runScan } = useRun<{ cidr: string; hosts: LanHost[] }>();
  const [scanned, setScanned] = useState("");
  const lanHosts = swept?.hosts ?? NO_HOSTS;
  const scanError = useFailureText(scanFailure);
  const [boxRef, width] = useElementWidth();

  const gateway = HealthStore((s) => (s.report?.gateway as string | null | undefined) ?? null);
  useDrawsStreams(mtrRounds);
  const hops = PathStore((s) => s.hops);
  const targetText = PathStore((s) => s.ran.target);
  const targetIp = PathStore((s) => s.targetIp);
  const via = PathStore((s) => s.via);
  const neighborMap = DiscoveryStore((s) => s.neighbors);
  const neighbors = useMemo(() => [...neighborMap.values()], [neighborMap]);

  const refresh = async () => {
    if (!isDesktopShell()) return;
    setRefreshing(true);
    try {
      const list = await listInterfaces();
      setInterfaces(list);
      const picked = pickTopologyInterface(list);
      if (picked?.cidr) setCidr(picked.cidr);
    } catch {
      // the map still draws from the other sources
    } finally {
      setRefreshing(false);
    }
  };
  useEffect(() => void refresh(), []);

  const scan = async () => {
    if (!isDesktopShell()) return;
    const block = cidr.trim();
    setScanned(block);
    await runScan(async () => ({ cidr: block, hosts: await subnetSweep({ cidr, ports: [] }) }));
  };

  const map = useMemo(() => {
    const graph = buildTopology(
      {
        // The path's own way out when a trace is drawn: the interface it leaves by.
        host: topologyHost(interfaces, hops.length > 0 ? via : null),
        gateway,
        hops,
        target: hops.length > 0 ? { label: targetText, ip: targetIp } : null,
        neighbors,
        lanHosts,
      },
      (key, values) => t(`topology.graph.${key}`, values),
    );
    return layoutTopology(graph, width);
  }, [interfaces, via, gateway, hops, targetText, targetIp, neighbors, lanHosts, width, t]);

  const { outcome: saved, save } = useSave();
  const saveSvg = () =>
    save(() => saveText("topology.svg", exportTopologySvg(map, cssVar), { title: t("topology.saveTitles.svg"), mime: "image/svg+xml" }));
  const savePng = () =>
    save(async () => {
      const png = await renderPng(exportTopologySvg(map, cssVar), map.width, map.height + 96);
      if (!png) throw message("topology.pngFailed");
      return saveBytes("topology.png", png, { title: t("topology.saveTitles.png"), mime: "image/png" });
    });

  const s = "topology.sourceHints.";
  const source = (key: string, count: number): ReactNode => (
    <SourceCard label={t(`${s}${key}.label`)} ok={count > 0} text={count > 0 ? t(`${s}${key}.okText`, { count }) : t(`${s}${key}.hint`)} />
  );

  return (
    <PageContainer width="wide">
      <PageHeader
        title={t("topology.title")}
        description={t("topology.description")}
        actions={
          <Button variant="outline" size="sm" loading={refreshing} onClick={() => void refresh()} className="no-print">
            <RefreshCw aria-hidden="true" />
            {t("topology.refresh")}
          </Button>
        }
      />
      <div className="mt-6 flex flex-col gap-4">
        <div className="grid gap-4 md:grid-cols-3">
          {source("path", hops.length)}
          {source("neighbors", neighbors.length)}
          {source("lanHosts", lanHosts.length)}
        </div>
        <Card className="no-print flex flex-col gap-2 p-4">
          {desktop ? (
            <div className="flex items-end gap-3">
              <Field className="flex-1" label={t("topology.lanScan.cidrLabel")}>
                <Input mono value={cidr} onChange={(e) => setCidr(e.target.value)} onKeyDown={onEnter(() => !scanning && void scan())} />
              </Field>
              <Button loading={scanning} onClick={() => void scan()}>
                {t("topology.lanScan.scanButton")}
              </Button>
            </div>
          ) : (
            <>
              <Field label={t("topology.lanScan.cidrLabel")}>
                <Input mono value={cidr} onChange={(e) => setCidr(e.target.value)} />
              </Field>
              {/* the note goes under the button, never squeezed beside it */}
              <div className="flex flex-col items-start gap-1">
                <Button disabled>{t("topology.lanScan.scanButton")}</Button>
                <span className="text-sm text-muted-foreground">{t("topology.lanScan.desktopOnly")}</span>
              </div>
            </>
          )}
          {scanning ? (
            <p role="status" className="text-sm text-on-surface-variant">
              {t("topology.lanScan.scanning", { cidr: scanned })}
            </p>
          ) : (
            swept &&
            swept.hosts.length === 0 && (
              <p role="status" className="text-sm text-on-surface-variant">
                {t("topology.lanScan.noHosts", { cidr: swept.cidr })}
              </p>
            )
          )}
          {scanError && (
            <p role="alert" className="text-sm text-destructive">
              {scanError}
            </p>
          )}
        </Card>
        <Card className="flex flex-col gap-3 p-4">
          <div className="no-print flex flex-wrap items-center gap-3 text-xs">
            {LEGEND.map(([kind, key]) => (
              <span key={kind} className="flex items-center gap-1.5">
                <span
                  className="inline-block size-3 rounded-[3px] border"
                  style={{ background: themeColour(KIND_STYLE[kind].fill), borderColor: themeColour(KIND_STYLE[kind].stroke) }}
                />
                {t(`topology.legend.${key}`)}
              </span>
            ))}
            <div className="ml-auto flex gap-2">
              <Button size="sm" variant="outline" onClick={() => void saveSvg()}>
                SVG
              </Button>
              <Button size="sm" variant="outline" onClick={() => void savePng()}>
                PNG
              </Button>
            </div>
          </div>
          <SaveNote outcome={saved} />
          <div ref={boxRef}>{width > 0 && <TopologyMap map={map} label={t("topology.mapLabel")} />}</div>
        </Card>
      </div>
    </PageContainer>
  );
}
