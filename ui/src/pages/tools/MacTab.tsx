import { useMemo, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Card, EmptyState, Field, Input, useKept } from "../../kit";
import { BUILTIN_OUI_COUNT, ouiRegistrySize, ouiRegistryVersion, parseMac, subscribeOuiRegistry } from "../../features/oui/registry";
import { Cell } from "./Cell";

export function MacTab() {
  const { t } = useTranslation();
  const [text, setText] = useKept("tools.mac.text", "");
  const version = useSyncExternalStore(subscribeOuiRegistry, ouiRegistryVersion);
  const size = ouiRegistrySize();
  const full = size > BUILTIN_OUI_COUNT;
  const info = useMemo(() => parseMac(text), [text, version]);

  return (
    <div className="flex flex-col gap-4">
      <Card className="p-5">
        <Field label={t("tools.mac.input")} hint={full ? t("tools.mac.ieee", { count: size }) : t("tools.mac.bundled", { count: size })}>
          <Input mono value={text} onChange={(e) => setText(e.target.value)} placeholder="00:00:0C:12:34:56" spellCheck={false} />
        </Field>
      </Card>
      {text.trim() !== "" && !info && (
        <Card className="p-5">
          <EmptyState title={t("tools.mac.notValid")} description={t("tools.mac.notValidHint")} />
        </Card>
      )}
      {info && (
        <Card className="flex flex-col gap-4 p-5">
          <div>
            <h2 className="text-base font-semibold text-text-heading" data-testid="mac-vendor">
              {info.vendor ?? t("tools.mac.unknownVendor")}
            </h2>
            {!info.vendor && (
              <p className="text-sm text-on-surface-variant">{full ? t("tools.mac.noVendorFull") : t("tools.mac.noVendorBundled")}</p>
            )}
            <p className="mt-1 font-mono text-sm text-on-surface-variant">{info.normalized}</p>
          </div>
          <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
            <Cell label={t("tools.mac.oui")} copy={info.oui}>
              {info.oui}
            </Cell>
            <Cell label={t("tools.mac.type")}>
              <Badge variant="secondary">{info.full ? t("tools.mac.fullMac") : t("tools.mac.ouiOnly")}</Badge>
            </Cell>
            <Cell label={t("tools.mac.cast")}>
              <Badge variant={info.isMulticast ? "warning" : "secondary"}>
                {info.isMulticast ? t("tools.mac.multicast") : t("tools.mac.unicast")}
              </Badge>
            </Cell>
            <Cell label={t("tools.mac.administration")}>
              <Badge variant={info.isLocallyAdministered ? "info" : "secondary"}>
                {info.isLocallyAdministered ? t("tools.mac.local") : t("tools.mac.universal")}
              </Badge>
            </Cell>
          </div>
        </Card>
      )}
    </div>
  );
}
