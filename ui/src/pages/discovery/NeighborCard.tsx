import { useState, type FormEvent } from "react";
import { MapPin, Network } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button, Card, CopyButton, Input } from "../../kit";
import { neighborSummary, type Neighbor } from "../../features/discovery/neighbor";
import { DiscoveryStore } from "../../features/discovery/store";

function Fact({ label, value, strong, copy }: { label: string; value: string | null; strong?: boolean; copy?: boolean }) {
  return (
    <div className={strong ? "rounded-lg bg-primary-fixed/40 p-2" : "p-2"}>
      <div className="eyebrow">{label}</div>
      <div className="flex items-center gap-1 font-mono text-sm break-words">
        <span className={strong ? "font-semibold text-primary" : undefined}>{value ?? "—"}</span>
        {copy && value && <CopyButton value={value} />}
      </div>
    </div>
  );
}

export function NeighborCard({ neighbor: n }: { neighbor: Neighbor }) {
  const { t } = useTranslation("common");
  const [logging, setLogging] = useState(false);
  const [location, setLocation] = useState("");
  const text = (v: string | number | null | undefined) => (v === null || v === undefined || v === "" ? null : String(v));

  const save = (e: FormEvent) => {
    e.preventDefault();
    const where = location.trim();
    if (!where) return;
    DiscoveryStore.getState().logPort(where, n);
    setLocation("");
    setLogging(false);
  };

  return (
    <Card className="flex flex-col gap-3 p-4" data-testid="neighbor-card">
      <div className="flex items-center gap-2 text-xs">
        <Badge variant={n.protocol === "CDP" ? "info" : "default"}>{n.protocol}</Badge>
        <span className="font-mono text-muted-foreground">{n.sourceMac}</span>
        {n.ttl !== null && n.ttl !== undefined && (
          <span className="text-muted-foreground">{t("discovery.neighborCard.holdtime", { ttl: n.ttl })}</span>
        )}
        <span className="ml-auto">
          <CopyButton value={neighborSummary(n, t)} />
        </span>
      </div>
      <div className="flex items-center gap-2">
        <Network className="size-5 text-primary" aria-hidden="true" />
        <div>
          <div className="eyebrow">{t("discovery.neighborCard.connectedSwitch")}</div>
          <div className="font-semibold">{n.deviceId ?? t("discovery.neighborCard.unknownDevice")}</div>
        </div>
      </div>
      <div className="grid grid-cols-2 gap-1">
        <Fact label={t("discovery.neighborCard.portLabel")} value={text(n.portId)} strong />
        <Fact label={t("discovery.neighborCard.vlanLabel")} value={text(n.vlan)} strong />
        <Fact label={t("discovery.neighborCard.mgmtIpLabel")} value={text(n.mgmtAddress)} copy />
        <Fact label={t("discovery.neighborCard.platformLabel")} value={text(n.platform)} />
        <Fact label={t("discovery.neighborCard.softwareLabel")} value={text(n.software)} />
        <Fact label={t("discovery.neighborCard.portDescLabel")} value={text(n.portDescription)} />
      </div>
      {n.capabilities?.length > 0 && (
        <div className="flex flex-wrap gap-1">
          {n.capabilities.map((c) => (
            <Badge key={c} variant="secondary">
              {c}
            </Badge>
          ))}
        </div>
      )}
      {logging ? (
        <form className="flex gap-2" onSubmit={save}>
          <Input
            autoFocus
            required
            aria-label={t("discovery.neighborCard.locationPlaceholder")}
            placeholder={t("discovery.neighborCard.locationPlaceholder")}
            value={location}
            onChange={(e) => setLocation(e.target.value)}
          />
          <Button type="submit" size="sm">
            {t("discovery.neighborCard.saveButton")}
          </Button>
          <Button type="button" size="sm" variant="ghost" onClick={() => setLogging(false)}>
            {t("discovery.neighborCard.cancelButton")}
          </Button>
        </form>
      ) : (
        <Button variant="outline" size="sm" onClick={() => setLogging(true)}>
          <MapPin aria-hidden="true" />
          {t("discovery.neighborCard.logPortButton")}
        </Button>
      )}
    </Card>
  );
}
