import type { ReactNode } from "react";
import { MonitorOff } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Card, EmptyState } from "../kit";
import { isDesktopShell } from "./bridge";

export function DesktopOnlyCard() {
  const { t } = useTranslation("common");
  return (
    <Card className="p-2">
      <EmptyState icon={MonitorOff} title={t("diagnostics.desktopOnly.title")} description={t("diagnostics.desktopOnly.description")} />
    </Card>
  );
}

/** Its content in the desktop shell; the desktop-only panel in a browser preview. */
export function DesktopOnly({ children }: { children: ReactNode }) {
  return isDesktopShell() ? <>{children}</> : <DesktopOnlyCard />;
}
