import { type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { DesktopOnly } from "../../lib/DesktopOnly";
import { PageContainer, PageHeader, Tab, TabList, Tabs, useKept } from "../../kit";
import { PingPanel } from "../../features/ping/PingPanel";
import { DnsPropagationTab } from "./DnsPropagationTab";
import { DnsTab } from "./DnsTab";
import { PortScanTab } from "./PortScanTab";
import { TlsTab } from "./TlsTab";
import { TracerouteTab } from "./TracerouteTab";
import { WakeOnLanTab } from "./WakeOnLanTab";
import { WhoisTab } from "./WhoisTab";

const TABS: ReadonlyArray<[id: string, key: string, body: () => ReactNode]> = [
  ["dns", "dns", () => <DnsTab />],
  ["propagation", "dnsPropagation", () => <DnsPropagationTab />],
  ["ping", "ping", () => <PingPanel />],
  ["traceroute", "traceroute", () => <TracerouteTab />],
  ["ports", "portScan", () => <PortScanTab />],
  ["tls", "tls", () => <TlsTab />],
  ["whois", "whois", () => <WhoisTab />],
  ["wol", "wol", () => <WakeOnLanTab />],
];

export default function DiagnosticsPage() {
  const { t } = useTranslation("common");
  const [tab, setTab] = useKept("diagnostics.tab", "dns");
  const body = TABS.find(([id]) => id === tab)!;
  return (
    <PageContainer>
      <PageHeader title={t("diagnostics.page.title")} description={t("diagnostics.page.description")} />
      <Tabs value={tab} onValueChange={setTab} className="mt-6 flex flex-col gap-6">
        <TabList className="flex-wrap gap-x-6 gap-y-1">
          {TABS.map(([id, key]) => (
            <Tab key={id} value={id}>
              {t(`diagnostics.tabs.${key}`)}
            </Tab>
          ))}
        </TabList>
        {/* Only the shown tab is mounted; each tab keeps its state outside it. */}
        <div role="tabpanel" key={tab}>
          <DesktopOnly>{body[2]()}</DesktopOnly>
        </div>
      </Tabs>
    </PageContainer>
  );
}
