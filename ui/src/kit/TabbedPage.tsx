import type { ComponentType, ReactNode } from "react";
import { classNames } from "./classNames";
import { Tab, TabList, TabPanel, Tabs } from "./Tabs";

export interface PageTab {
  value: string;
  label: ReactNode;
  icon?: ComponentType<{ "aria-hidden"?: boolean | "true" | "false" }>;
  content: ReactNode;
  /** Classes of this tab's panel, added to the page's own. */
  panelClassName?: string;
}

/** A page's tabs from a table: one tab and one panel per row, the first row shown first. */
export function TabbedPage({
  tabs,
  value,
  onValueChange,
  className,
  listClassName,
  panelClassName,
}: {
  tabs: readonly PageTab[];
  value?: string;
  onValueChange?: (v: string) => void;
  className?: string;
  listClassName?: string;
  panelClassName?: string;
}) {
  return (
    <Tabs value={value} defaultValue={tabs[0]?.value} onValueChange={onValueChange} className={className}>
      <TabList className={listClassName}>
        {tabs.map(({ value: v, label, icon: Icon }) => (
          <Tab key={v} value={v}>
            {Icon && <Icon aria-hidden="true" />}
            {label}
          </Tab>
        ))}
      </TabList>
      {tabs.map((tab) => (
        <TabPanel key={tab.value} value={tab.value} className={classNames(panelClassName, tab.panelClassName)}>
          {tab.content}
        </TabPanel>
      ))}
    </Tabs>
  );
}
