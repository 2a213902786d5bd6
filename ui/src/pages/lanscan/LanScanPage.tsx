import { useTranslation } from "react-i18next";
import { ChartColumn, Network, Radar, Radio, Wifi } from "lucide-react";
import { NavPage } from "../../lib/NavPage";
import { TabbedPage, useKept } from "../../kit";
import { ChannelTab } from "./ChannelTab";
import { DhcpTab } from "./DhcpTab";
import { DiscoverTab } from "./DiscoverTab";
import { SweepTab } from "./SweepTab";
import { WifiTab } from "./WifiTab";

export default function LanScanPage() {
  const { t } = useTranslation("common");
  const [tab, setTab] = useKept("lanscan.tab", "sweep");
  const tabs = [
    { value: "sweep", icon: Radar, label: t("lanscan.tabs.subnetSweep"), content: <SweepTab /> },
    { value: "dhcp", icon: Network, label: t("lanscan.tabs.dhcpProbe"), content: <DhcpTab /> },
    { value: "discover", icon: Radio, label: t("lanscan.tabs.mdnsSsdp"), content: <DiscoverTab /> },
    { value: "wifi", icon: Wifi, label: t("lanscan.tabs.wifi"), content: <WifiTab /> },
    { value: "channels", icon: ChartColumn, label: t("lanscan.tabs.channelPlanner"), content: <ChannelTab /> },
  ];
  return (
    <NavPage title={t("lanscan.page.title")} description={t("lanscan.page.description")}>
      <TabbedPage tabs={tabs} value={tab} onValueChange={setTab} panelClassName="pt-5" />
    </NavPage>
  );
}
