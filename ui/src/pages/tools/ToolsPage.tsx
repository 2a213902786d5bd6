import { lazy, Suspense, type ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { NavPage } from "../../lib/NavPage";
import { Tab, TabList, TabPanel, Tabs, useKept } from "../../kit";

// Each tab loads when first opened: the page header shows at once and the QR
// encoder and the diff library stay out of the page's start-up.
function tab(load: () => Promise<ComponentType>): ComponentType {
  return lazy(async () => ({ default: await load() }));
}

const TABS: ReadonlyArray<readonly [string, ComponentType]> = [
  ["subnet", tab(async () => (await import("./SubnetTab")).SubnetTab)],
  ["mac", tab(async () => (await import("./MacTab")).MacTab)],
  ["ip", tab(async () => (await import("./IpTab")).IpTab)],
  ["bgp", tab(async () => (await import("./BgpTab")).BgpTab)],
  ["diff", tab(async () => (await import("./DiffTab")).DiffTab)],
  ["encode", tab(async () => (await import("./EncodeTab")).EncodeTab)],
  ["generate", tab(async () => (await import("./GenerateTab")).GenerateTab)],
  ["vlsm", tab(async () => (await import("./VlsmTab")).VlsmTab)],
  ["qr", tab(async () => (await import("./QrTab")).QrTab)],
];

export default function ToolsPage() {
  const { t } = useTranslation();
  const [tab, setTab] = useKept("tools.tab", "subnet");
  return (
    <NavPage title={t("tools.page.title")} description={t("tools.page.description")}>
      <Tabs value={tab} onValueChange={setTab}>
        <TabList className="flex-wrap gap-x-6">
          {TABS.map(([value]) => (
            <Tab key={value} value={value}>
              {t(`tools.tabs.${value}`)}
            </Tab>
          ))}
        </TabList>
        {TABS.map(([value, Panel]) => (
          <TabPanel key={value} value={value} className="pt-5">
            <Suspense fallback={null}>
              <Panel />
            </Suspense>
          </TabPanel>
        ))}
      </Tabs>
    </NavPage>
  );
}
