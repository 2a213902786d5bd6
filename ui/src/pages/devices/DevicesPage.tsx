import { useEffect } from "react";
import { FolderOpen, ScrollText, Server } from "lucide-react";
import { useTranslation } from "react-i18next";
import { DesktopOnly } from "../../lib/DesktopOnly";
import { PageContainer, PageHeader, TabbedPage } from "../../kit";
import { SnmpTab } from "./SnmpTab";
import { wireDeviceEvents } from "./store";
import { SyslogTab } from "./SyslogTab";
import { TftpTab } from "./TftpTab";

wireDeviceEvents();

export default function DevicesPage() {
  const { t } = useTranslation("common");
  useEffect(() => wireDeviceEvents(), []);
  const tabs = [
    { value: "snmp", icon: Server, label: t("devices.tabs.snmp"), content: <SnmpTab /> },
    { value: "tftp", icon: FolderOpen, label: t("devices.tabs.tftpServer"), content: <TftpTab /> },
    { value: "syslog", icon: ScrollText, label: t("devices.tabs.syslog"), content: <SyslogTab /> },
  ].map((tab) => ({ ...tab, content: <DesktopOnly>{tab.content}</DesktopOnly> }));
  return (
    <PageContainer width="wide">
      <PageHeader title={t("devices.page.title")} description={t("devices.page.description")} />
      <TabbedPage tabs={tabs} className="mt-6 flex flex-col gap-6" />
    </PageContainer>
  );
}
