import { useEffect } from "react";
import { ChevronDown, Wifi } from "lucide-react";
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
      {/* Drawn by the page, not by the toolkit: a natively drawn list shows no focus ring of ours. */}
      <div className="relative">
        <select
          aria-label={t("interfaceSelect.ariaLabel")}
          value={selected ?? ""}
          onChange={(e) => InterfaceStore.getState().select(e.target.value === "" ? null : e.target.value)}
          className="h-9 w-[200px] appearance-none truncate rounded-[var(--radius)] bg-card pr-7 pl-2 text-xs text-on-surface shadow-sm ring-1 ring-border/60 outline-none focus-visible:ring-2 focus-visible:ring-primary"
        >
          <option value="">{t("interfaceSelect.autoDetect")}</option>
          {list.filter(isSelectableInterface).map((i) => (
            <option key={i.name} value={i.name}>
              {i.ipv4?.length ? `${i.name} \u00b7 ${i.ipv4[0]}` : i.name}
            </option>
          ))}
        </select>
        <ChevronDown
          aria-hidden="true"
          className="pointer-events-none absolute top-1/2 right-2 size-4 -translate-y-1/2 text-muted-foreground"
        />
      </div>
    </div>
  );
}
