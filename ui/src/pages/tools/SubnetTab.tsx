import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Card, Field, Input, useKept } from "../../kit";
import { CardTitle, Cell } from "./Cell";
import { scopeText } from "./addressText";
import { classifyAddress } from "./lib/classify";
import { formatBigCount, ipv4Subnet, ipv4ToNumber, ipv6Subnet, isIpv4, isIpv6 } from "./lib/ip";

const binaryOf = (address: string) => ipv4ToNumber(address).toString(2).padStart(32, "0").match(/.{8}/g)!.join(".");

function Bits({ bits, prefix }: { bits: string; prefix: number }) {
  let seen = 0;
  return (
    <span className="font-mono text-sm tracking-wider">
      {[...bits].map((ch, i) => {
        if (ch === ".")
          return (
            <span key={i} className="text-muted-foreground">
              .
            </span>
          );
        const on = seen++ < prefix;
        return (
          <span key={i} className={on ? "font-semibold text-primary" : "text-on-surface-variant"}>
            {ch}
          </span>
        );
      })}
    </span>
  );
}

export function SubnetTab() {
  const { t } = useTranslation();
  const [text, setText] = useKept("tools.subnet.text", "192.168.1.10");
  const [slider, setSlider] = useKept("tools.subnet.slider", 24);

  // The field keeps what was typed, so a CIDR can be entered key by key; a whole prefix after
  // the first "/" drives the slider, and moving the slider rewrites that prefix.
  const slash = text.indexOf("/");
  const address = (slash < 0 ? text : text.slice(0, slash)).trim();

  const onText = (value: string) => {
    setText(value);
    const cut = value.indexOf("/");
    if (cut < 0) return;
    const rest = value.slice(cut + 1).trim();
    if (/^-?\d+$/.test(rest)) setSlider(Math.min(Math.max(Number(rest), 0), isIpv4(value.slice(0, cut).trim()) ? 32 : 128));
  };

  const onSlider = (value: number) => {
    setSlider(value);
    if (slash >= 0) setText(`${text.slice(0, slash)}/${value}`);
  };

  const v4 = isIpv4(address);
  const v6 = !v4 && isIpv6(address);
  const max = v4 ? 32 : 128;
  const prefix = Math.min(slider, max);

  const result = useMemo(() => {
    try {
      if (v4) return { v4: ipv4Subnet(address, prefix) };
      if (v6) return { v6: ipv6Subnet(address, prefix) };
    } catch {
      // no result for a calculation error
    }
    return null;
  }, [address, prefix, v4, v6]);
  const scope = useMemo(() => classifyAddress(address)?.scope, [address]);

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-col gap-4 p-5">
        <div className="flex items-end gap-3">
          <Field label={t("tools.subnet.input")} className="flex-1">
            <Input mono value={text} onChange={(e) => onText(e.target.value)} spellCheck={false} />
          </Field>
          <Badge variant={v4 || v6 ? "info" : "destructive"}>{v4 ? "IPv4" : v6 ? "IPv6" : t("tools.subnet.invalid")}</Badge>
        </div>
        <label className="flex items-center gap-3 text-sm">
          <span className="eyebrow">{t("tools.subnet.prefix")}</span>
          <input
            type="range"
            min={0}
            max={max}
            value={prefix}
            onChange={(e) => onSlider(Number(e.target.value))}
            className="flex-1 accent-[var(--color-primary)]"
            aria-label={t("tools.subnet.prefix")}
          />
          <span className="font-mono" data-testid="subnet-prefix">
            /{prefix}
            {result?.v4 && ` · ${result.v4.netmask}`}
          </span>
        </label>
      </Card>

      {result?.v4 && (
        <div className="grid gap-4 lg:grid-cols-2">
          <Card className="p-5">
            <CardTitle>{t("tools.subnet.addressing")}</CardTitle>
            <div className="grid grid-cols-2 gap-4">
              <Cell label={t("tools.subnet.network")} copy={`${result.v4.network}/${prefix}`}>
                {result.v4.network}/{prefix}
              </Cell>
              <Cell label={t("tools.subnet.netmask")} copy={result.v4.netmask}>
                {result.v4.netmask}
              </Cell>
              <Cell label={t("tools.subnet.wildcard")} copy={result.v4.wildcard}>
                {result.v4.wildcard}
              </Cell>
              <Cell label={t("tools.subnet.broadcast")} copy={result.v4.broadcast}>
                <span className={prefix >= 31 ? "line-through opacity-60" : undefined}>{result.v4.broadcast}</span>
              </Cell>
              <Cell label={t("tools.subnet.firstHost")} copy={result.v4.firstHost}>
                {result.v4.firstHost}
              </Cell>
              <Cell label={t("tools.subnet.lastHost")} copy={result.v4.lastHost}>
                {result.v4.lastHost}
              </Cell>
            </div>
          </Card>
          <Card className="p-5">
            <CardTitle>{t("tools.subnet.capacity")}</CardTitle>
            <div className="grid grid-cols-2 gap-4">
              <Cell label={t("tools.subnet.usable")}>{formatBigCount(result.v4.usableHosts)}</Cell>
              <Cell label={t("tools.subnet.total")}>{formatBigCount(result.v4.totalAddresses)}</Cell>
            </div>
            <div className="mt-4 flex flex-wrap gap-2">
              {scope && <Badge variant="secondary">{scopeText(t, scope)}</Badge>}
              {result.v4.isPointToPoint && <Badge variant="info">{t("tools.subnet.p2p")}</Badge>}
              {result.v4.isHostRoute && <Badge variant="info">{t("tools.subnet.hostRoute")}</Badge>}
            </div>
          </Card>
          <Card className="p-5 lg:col-span-2">
            <CardTitle>{t("tools.subnet.binary")}</CardTitle>
            <div className="grid gap-2">
              <div className="flex gap-3">
                <span className="eyebrow w-20">{t("tools.subnet.network")}</span>
                <Bits bits={result.v4.binaryNetwork} prefix={prefix} />
              </div>
              <div className="flex gap-3">
                <span className="eyebrow w-20">{t("tools.subnet.mask")}</span>
                <Bits bits={result.v4.binaryNetmask} prefix={prefix} />
              </div>
              <div className="flex gap-3">
                <span className="eyebrow w-20">{t("tools.subnet.input2")}</span>
                <Bits bits={binaryOf(address)} prefix={0} />
                <span className="font-mono text-xs text-on-surface-variant">{address}</span>
              </div>
            </div>
          </Card>
        </div>
      )}

      {result?.v6 && (
        <Card className="p-5">
          <CardTitle>{t("tools.subnet.v6Title")}</CardTitle>
          <div className="grid gap-4 lg:grid-cols-2">
            <Cell label={t("tools.subnet.network")} copy={`${result.v6.network}/${prefix}`}>
              {result.v6.network}/{prefix}
            </Cell>
            <Cell label={t("tools.subnet.expanded")} copy={result.v6.networkExpanded}>
              {result.v6.networkExpanded}
            </Cell>
            <Cell label={t("tools.subnet.firstAddress")} copy={result.v6.firstAddress}>
              {result.v6.firstAddress}
            </Cell>
            <Cell label={t("tools.subnet.lastAddress")} copy={result.v6.lastAddress}>
              {result.v6.lastAddress}
            </Cell>
            <Cell label={t("tools.subnet.v6Total")}>{formatBigCount(result.v6.totalAddresses)}</Cell>
          </div>
        </Card>
      )}
    </div>
  );
}
