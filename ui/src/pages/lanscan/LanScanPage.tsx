import { useTranslation } from "react-i18next";
import { ChartColumn, Network, Radar, Radio, Wifi } from "lucide-react";
import { PageStub } from "../../frame/PageStub";
import { Tab, TabList, TabPanel, Tabs } from "../../kit";
import { ChannelTab } from "./ChannelTab";
import { DhcpTab } from "./DhcpTab";
import { DiscoverTab } from "./DiscoverTab";
import { SweepTab } from "./SweepTab";
import { WifiTab } from "./WifiTab";

export default function LanScanPage() {
  const { t } = useTranslation("common");
  return (
    <PageStub to="/scan">
      <Tabs defaultValue="sweep">
        <TabList>
          <Tab value="sweep">
            <Radar aria-hidden="true" />
            {t("lanscan.tabs.subnetSweep")}
          </Tab>
          <Tab value="dhcp">
            <Network aria-hidden="true" />
            {t("lanscan.tabs.dhcpProbe")}
          </Tab>
          <Tab value="discover">
            <Radio aria-hidden="true" />
            {t("lanscan.tabs.mdnsSsdp")}
          </Tab>
          <Tab value="wifi">
            <Wifi aria-hidden="true" />
            {t("lanscan.tabs.wifi")}
          </Tab>
          <Tab value="channels">
            <ChartColumn aria-hidden="true" />
            {t("lanscan.tabs.channelPlanner")}
          </Tab>
        </TabList>
        <TabPanel value="sweep" className="pt-5">
          <SweepTab />
        </TabPanel>
        <TabPanel value="dhcp" className="pt-5">
          <DhcpTab />
        </TabPanel>
        <TabPanel value="discover" className="pt-5">
          <DiscoverTab />
        </TabPanel>
        <TabPanel value="wifi" className="pt-5">
          <WifiTab />
        </TabPanel>
        <TabPanel value="channels" className="pt-5">
          <ChannelTab />
        </TabPanel>
      </Tabs>
    </PageStub>
  );
}
