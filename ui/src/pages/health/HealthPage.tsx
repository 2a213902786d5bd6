import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Activity, Gauge, Radio, Video } from "lucide-react";
import { PageContainer, PageHeader, Tab, TabList, TabPanel, Tabs } from "../../kit";
import { findNavItem } from "../../frame/nav";
import { ModeStore } from "../../frame/stores/mode";
import { PingPanel } from "../../tools/ping/PingPanel";
import SpeedTest from "../speed/SpeedTest";
import VideoCheck from "../video/VideoCheck";
import { HealthCheck } from "./HealthCheck";

export function HealthPage() {
  const { t } = useTranslation();
  const guided = ModeStore((s) => s.mode) === "guided";
  const item = findNavItem("/");
  const [tab, setTab] = useState("health");
  return (
    <PageContainer>
      {/* the printed report carries its own header */}
      <div className="print:hidden">
        <PageHeader title={item.label} description={item.desc} />
      </div>
      <Tabs value={guided ? tab : "health"} onValueChange={setTab} className="mt-6 flex flex-col gap-6">
        <TabList className="print:hidden">
          <Tab value="health">
            <Activity aria-hidden="true" />
            {t("health.tabs.health")}
          </Tab>
          {guided && (
            <>
              <Tab value="speed">
                <Gauge aria-hidden="true" />
                {t("health.tabs.speed")}
              </Tab>
              <Tab value="video">
                <Video aria-hidden="true" />
                {t("health.tabs.video")}
              </Tab>
              <Tab value="ping">
                <Radio aria-hidden="true" />
                {t("health.tabs.ping")}
              </Tab>
            </>
          )}
        </TabList>
        <TabPanel value="health">
          <HealthCheck />
        </TabPanel>
        {guided && (
          <>
            <TabPanel value="speed" className="print:hidden">
              <SpeedTest />
            </TabPanel>
            <TabPanel value="video" className="print:hidden">
              <VideoCheck />
            </TabPanel>
            <TabPanel value="ping" className="print:hidden">
              <PingPanel />
            </TabPanel>
          </>
        )}
      </Tabs>
    </PageContainer>
  );
}
