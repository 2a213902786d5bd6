import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Locate } from "lucide-react";
import { isDesktopShell } from "../../lib/bridge";
import { message } from "../../i18n/message";
import { Badge, Button, Card, EmptyState, ErrorNote, Field, Input, useKept, useRun } from "../../kit";
import { Cell } from "./Cell";
import { geoipLookup } from "./commands";
import { endpoints } from "./endpoints";
import { categoryText, descriptionText, legacyText, scopeText } from "./addressText";
import { classifyAddress } from "./lib/classify";
import { ipv4ToNumber } from "./lib/ip";
import { useFailureText } from "../../i18n/failure";
import { formatNumber } from "../../lib/format";

/** GeoIP place of a valid address, 250 ms after the last change; stale answers are dropped. */
function useLocation(address: string | null): string | null {
  const [place, setPlace] = useState<{ for: string; text: string } | null>(null);
  useEffect(() => {
    if (!address || !isDesktopShell()) return;
    let live = true;
    const timer = window.setTimeout(() => {
      geoipLookup({ ip: address })
        .then((a) => {
          if (!live || !a?.hasDatabase) return;
          const text = [a.city, a.country].filter((s) => typeof s === "string" && s).join(", ");
          if (text) setPlace({ for: address, text });
        })
        .catch(() => {});
    }, 250);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [address]);
  return place && place.for === address ? place.text : null;
}

const detectFailed = () => message("tools.ip.detectFailed");

export function IpTab() {
  const { t } = useTranslation();
  const [text, setText] = useKept("tools.ip.text", "8.8.8.8");
  const { failure, busy: detecting, run } = useRun<string | null>("tools.ip.detect", { describe: detectFailed });
  const detectError = useFailureText(failure);
  const info = useMemo(() => classifyAddress(text), [text]);
  const trimmed = text.trim();
  const location = useLocation(info ? trimmed : null);

  const detect = async () => {
    const ip = await run(async () => {
      const res = await fetch(`${endpoints.ipEcho}?format=json`, { cache: "no-store" });
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
      const body: unknown = await res.json();
      const found = (body as { ip?: unknown } | null)?.ip;
      return typeof found === "string" ? found : null;
    });
    if (typeof ip === "string") setText(ip);
  };

  const n = info?.version === 4 ? ipv4ToNumber(trimmed) : null;
  return (
    <div className="flex flex-col gap-4">
      <Card className="flex items-end gap-3 p-5">
        <Field label={t("tools.ip.input")} className="flex-1">
          <Input mono value={text} onChange={(e) => setText(e.target.value)} spellCheck={false} />
        </Field>
        <Button variant="outline" onClick={detect} disabled={detecting}>
          <Locate aria-hidden="true" />
          {detecting ? t("tools.ip.detecting") : t("tools.ip.detect")}
        </Button>
      </Card>
      {detectError && <ErrorNote message={detectError} />}
      {trimmed !== "" && !info && (
        <Card className="p-5">
          <EmptyState title={t("tools.ip.notValid")} description={t("tools.ip.notValidHint")} />
        </Card>
      )}
      {info && (
        <Card className="flex flex-col gap-4 p-5">
          <div className="flex flex-wrap items-center gap-2">
            <h2 className="text-base font-semibold text-text-heading" data-testid="ip-category">
              {categoryText(t, info)}
            </h2>
            <Badge variant={info.isGlobal ? "success" : "secondary"}>{scopeText(t, info.scope)}</Badge>
            <Badge variant="outline">{info.version === 4 ? "IPv4" : "IPv6"}</Badge>
          </div>
          <p className="text-sm text-on-surface-variant">{descriptionText(t, info)}</p>
          <div className="grid grid-cols-2 gap-4 lg:grid-cols-3">
            <Cell label={t("tools.ip.routable")}>{info.isGlobal ? t("tools.ip.public") : t("tools.ip.notGlobal")}</Cell>
            {info.rfc && <Cell label={t("tools.ip.definedBy")}>{info.rfc}</Cell>}
            {info.legacyClass && <Cell label={t("tools.ip.legacyClass")}>{legacyText(t, info.legacyClass)}</Cell>}
            {n !== null && (
              <>
                <Cell label={t("tools.ip.integer")} copy={String(n)}>
                  {formatNumber(n)}
                </Cell>
                <Cell label={t("tools.ip.hex")} copy={`0x${n.toString(16).toUpperCase().padStart(8, "0")}`}>
                  0x{n.toString(16).toUpperCase().padStart(8, "0")}
                </Cell>
              </>
            )}
            <Cell label={t("tools.ip.location")}>{location ?? "—"}</Cell>
          </div>
        </Card>
      )}
    </div>
  );
}
