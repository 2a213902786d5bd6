import { Link, useLocation } from "react-router";
import { useTranslation } from "react-i18next";
import { classNames } from "../kit";
import { AppLogo } from "./AppLogo";
import { NAV_ITEMS, SETTINGS_ITEM, isNavActive, type NavItem as Item } from "../lib/nav";

function NavItem({ item }: { item: Item }) {
  const { pathname } = useLocation();
  const active = isNavActive(item.to, pathname);
  const Icon = item.icon;
  return (
    <Link
      to={item.to}
      aria-current={active ? "page" : undefined}
      className={classNames(
        "relative flex items-center gap-3 rounded-[var(--radius)] px-3 py-2 text-sm font-medium transition",
        "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-sidebar-ring",
        active
          ? "bg-gradient-to-r from-primary/20 to-primary/5 text-on-surface shadow-[0_0_16px_hsl(var(--primary)/0.15)] ring-1 ring-inset ring-primary/20"
          : "text-sidebar-foreground hover:bg-surface-container-high/70",
      )}
    >
      {active && <span aria-hidden="true" className="absolute top-1.5 bottom-1.5 left-0 w-0.5 rounded-full bg-primary" />}
      <Icon aria-hidden="true" className={classNames("size-[1.15rem] shrink-0", active && "text-primary")} />
      <span className="truncate">{item.label}</span>
    </Link>
  );
}

export function Sidebar() {
  const { t } = useTranslation("common");
  return (
    <aside className="flex h-full w-[248px] shrink-0 flex-col bg-sidebar-background font-sans select-none">
      <div className="flex items-center gap-3 px-5 pt-5">
        <AppLogo />
        <div className="min-w-0">
          <div className="truncate text-[0.95rem] font-bold text-text-heading">{t("sidebar.appName")}</div>
          <div className="truncate text-[0.6875rem] text-muted-foreground">{t("sidebar.appTagline")}</div>
        </div>
      </div>
      <nav aria-label={t("sidebar.navSection")} className="flex min-h-0 flex-1 flex-col gap-0.5 overflow-y-auto px-3 py-4">
        <div className="eyebrow px-3 pb-2">{t("sidebar.navSection")}</div>
        {NAV_ITEMS.map((item) => (
          <NavItem key={item.to} item={item} />
        ))}
      </nav>
      <div className="px-3 pb-4">
        <NavItem item={SETTINGS_ITEM} />
      </div>
    </aside>
  );
}
