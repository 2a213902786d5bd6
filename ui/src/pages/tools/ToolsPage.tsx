import { useTranslation } from "react-i18next";
import { PageStub } from "../../frame/PageStub";
import { Tab, TabList, TabPanel, Tabs } from "../../kit";
import { BgpTab } from "./BgpTab";
import { DiffTab } from "./DiffTab";
import { EncodeTab } from "./EncodeTab";
import { GenerateTab } from "./GenerateTab";
import { IpTab } from "./IpTab";
import { MacTab } from "./MacTab";
import { QrTab } from "./QrTab";
import { SubnetTab } from "./SubnetTab";
import { VlsmTab } from "./VlsmTab";

const TABS = [
  ["subnet", SubnetTab],
  ["mac", MacTab],
  ["ip", IpTab],
  ["bgp", BgpTab],
  ["diff", DiffTab],
  ["encode", EncodeTab],
  ["generate", GenerateTab],
  ["vlsm", VlsmTab],
  ["qr", QrTab],
] as const;

export default function ToolsPage() {
  const { t } = useTranslation();
  return (
    <PageStub to="/tools">
      <Tabs defaultValue="subnet">
        <TabList className="flex-wrap gap-x-6">
          {TABS.map(([value]) => (
            <Tab key={value} value={value}>
              {t(`tools.tabs.${value}`)}
            </Tab>
          ))}
        </TabList>
        {TABS.map(([value, Panel]) => (
          <TabPanel key={value} value={value} className="pt-5">
            <Panel />
          </TabPanel>
        ))}
      </Tabs>
    </PageStub>
  );
}
