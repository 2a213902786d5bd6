import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Activity, Gauge, Radio, Video } from "lucide-react";
import { PageContainer, PageHeader, TabbedPage } from "../../kit";
import { ModeStore } from "../../lib/stores/mode";
import { PingPanel } from "../../features/ping/PingPanel";
import SpeedTest from "../../features/speed/SpeedTest";
import VideoCheck from "../../features/video/VideoCheck";
import { HealthCheck } from "./HealthCheck";

export function HealthPage() {
  const { t } = useTranslation();
  const guided = ModeStore((s) => s.mode) === "guided";
  const [tab, setTab] = useState("health");
  const health = { value: "health", icon: Activity, label: t("health.tabs.health"), content: <HealthCheck /> };
  const guidedTabs = [
    { value: "speed", icon: Gauge, label: t("health.tabs.speed"), content: <SpeedTest /> },
    { value: "video", icon: Video, label: t("health.tabs.video"), content: <VideoCheck /> },
    { value: "ping", icon: Radio, label: t("health.tabs.ping"), content: <PingPanel /> },
  ].map((tab) => ({ ...tab, panelClassName: "print:hidden" }));
  return (
    <PageContainer>
      {/* the printed report carries its own header */}
      <div className="print:hidden">
        <PageHeader title={t("health.page.title")} description={t("health.page.description")} />
      </div>
      <TabbedPage
        tabs={guided ? [health, ...guidedTabs] : [health]}
        value={guided ? tab : "health"}
        onValueChange={setTab}
        className="mt-6 flex flex-col gap-6"
        listClassName="print:hidden"
      />
    </PageContainer>
  );
}
