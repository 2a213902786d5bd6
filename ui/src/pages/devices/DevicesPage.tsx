import { useEffect } from "react";
import { FolderOpen, ScrollText, Server } from "lucide-react";
import { useTranslation } from "react-i18next";
import { DesktopOnly } from "../../frame/DesktopOnly";
import { findNavItem } from "../../frame/nav";
import { PageContainer, PageHeader, Tab, TabList, TabPanel, Tabs } from "../../kit";
import { SnmpTab } from "./SnmpTab";
import { wireDeviceEvents } from "./store";
import { SyslogTab } from "./SyslogTab";
import { TftpTab } from "./TftpTab";

wireDeviceEvents();

export default function DevicesPage() {
  const { t } = useTranslation("common");
  const nav = findNavItem("/devices");
  useEffect(() => wireDeviceEvents(), []);
  return (
    <PageContainer width="wide">
      <PageHeader title={nav.label} description={nav.desc} />
      <Tabs defaultValue="snmp" className="mt-6 flex flex-col gap-6">
        <TabList>
          <Tab value="snmp">
            <Server aria-hidden="true" />
            {t("devices.tabs.snmp")}
          </Tab>
          <Tab value="tftp">
            <FolderOpen aria-hidden="true" />
            {t("devices.tabs.tftpServer")}
          </Tab>
          <Tab value="syslog">
            <ScrollText aria-hidden="true" />
            {t("devices.tabs.syslog")}
          </Tab>
        </TabList>
        <TabPanel value="snmp">
          <DesktopOnly>
            <SnmpTab />
          </DesktopOnly>
        </TabPanel>
        <TabPanel value="tftp">
          <DesktopOnly>
            <TftpTab />
          </DesktopOnly>
        </TabPanel>
        <TabPanel value="syslog">
          <DesktopOnly>
            <SyslogTab />
          </DesktopOnly>
        </TabPanel>
      </Tabs>
    </PageContainer>
  );
}
