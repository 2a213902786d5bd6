import { useEffect } from "react";
import { Wifi } from "lucide-react";
import { useTranslation } from "react-i18next";
import { InterfaceStore, isSelectableInterface } from "../lib/stores/interfaces";

export function InterfaceSelector() {
  const { t } = useTranslation("common");
  const list = InterfaceStore((s) => s.list);
  const selected = InterfaceStore((s) => s.selected);
  useEffect(() => {
    void InterfaceStore.getState().refresh();
  }, []);
  return (
    <div className="hidden items-center gap-2 md:flex">
      <Wifi aria-hidden="true" className="size-4 text-muted-foreground" />
      <select
        aria-label={t("interfaceSelect.ariaLabel")}
        value={selected ?? ""}
        onChange={(e) => InterfaceStore.getState().select(e.target.value === "" ? null : e.target.value)}
        className="h-9 w-[200px] truncate rounded-[var(--radius)] bg-card px-2 text-xs text-on-surface shadow-sm ring-1 ring-border/60 outline-none focus-visible:ring-2 focus-visible:ring-primary"
      >
        <option value="">{t("interfaceSelect.autoDetect")}</option>
        {list.filter(isSelectableInterface).map((i) => (
          <option key={i.name} value={i.name}>
            {i.ipv4?.length ? `${i.name} \u00b7 ${i.ipv4[0]}` : i.name}
          </option>
        ))}
      </select>
    </div>
  );
}
