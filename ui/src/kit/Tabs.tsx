import { createContext, useContext, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { classNames } from "./classNames";
import { ShownContext, useShown } from "./shown";

interface TabsContextValue {
  value: string;
  select: (v: string) => void;
  visited: Set<string>;
}

const TabsContext = createContext<TabsContextValue | null>(null);

function useTabs(): TabsContextValue {
  const ctx = useContext(TabsContext);
  if (!ctx) throw new Error("Tabs components must be used within <Tabs>");
  return ctx;
}

export function Tabs({
  value,
  defaultValue,
  onValueChange,
  className,
  children,
}: {
  value?: string;
  defaultValue?: string;
  onValueChange?: (v: string) => void;
  className?: string;
  children: ReactNode;
}) {
  const [own, setOwn] = useState(defaultValue ?? "");
  const controlled = value !== undefined;
  const current = controlled ? value : own;
  // Panels stay mounted once shown; remembered across renders without re-rendering.
  const visited = useRef(new Set<string>()).current;
  visited.add(current);
  const select = (v: string) => {
    if (!controlled) setOwn(v);
    onValueChange?.(v);
  };
  return (
    <TabsContext.Provider value={{ value: current, select, visited }}>
      <div className={className}>{children}</div>
    </TabsContext.Provider>
  );
}

export function TabList({ className, children }: { className?: string; children: ReactNode }) {
  const { select } = useTabs();
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const tabs = Array.from(e.currentTarget.querySelectorAll<HTMLButtonElement>('[role="tab"]:not([disabled])'));
    if (tabs.length === 0) return;
    const from = tabs.indexOf(document.activeElement as HTMLButtonElement);
    const at = from >= 0 ? from : tabs.findIndex((t) => t.getAttribute("aria-selected") === "true");
    let next: number;
    switch (e.key) {
      case "ArrowRight":
        next = (at + 1) % tabs.length;
        break;
      case "ArrowLeft":
        next = (at - 1 + tabs.length) % tabs.length;
        break;
      case "Home":
        next = 0;
        break;
      case "End":
        next = tabs.length - 1;
        break;
      default:
        return;
    }
    e.preventDefault();
    const tab = tabs[next];
    tab.focus();
    const v = tab.dataset.value;
    if (v !== undefined) select(v);
  };
  return (
    <div
      role="tablist"
      onKeyDown={onKeyDown}
      className={classNames("flex flex-wrap items-end gap-x-8 border-b border-border/60", className)}
    >
      {children}
    </div>
  );
}

export function Tab({ value, className, children }: { value: string; className?: string; children: ReactNode }) {
  const { value: current, select } = useTabs();
  const selected = current === value;
  return (
    <button
      type="button"
      role="tab"
      aria-selected={selected}
      tabIndex={selected ? 0 : -1}
      data-value={value}
      onClick={() => select(value)}
      className={classNames(
        "-mb-px inline-flex items-center gap-2 border-b-2 pt-1 pb-3 text-sm whitespace-nowrap transition [&_svg]:size-4",
        "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        selected
          ? "border-primary font-semibold text-primary"
          : "border-transparent font-medium text-on-surface-variant hover:text-on-surface",
        className,
      )}
    >
      {children}
    </button>
  );
}

export function TabPanel({ value, className, children }: { value: string; className?: string; children: ReactNode }) {
  const { value: current, visited } = useTabs();
  const outer = useShown();
  if (!visited.has(value)) return null;
  const shown = current === value;
  return (
    <div
      role="tabpanel"
      hidden={!shown}
      // an animation restarts whenever a hidden element is shown again
      className={classNames("vx-fade-in", className)}
    >
      {/* A hidden panel keeps its state; the views of streams in it stop drawing until it shows. */}
      <ShownContext.Provider value={outer && shown}>{children}</ShownContext.Provider>
    </div>
  );
}
