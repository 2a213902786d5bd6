import type { ReactNode } from "react";
import { PageContainer, PageHeader } from "../kit";
import { findNavItem } from "./nav";

/** A page titled from the navigation item of `to`; its content goes below the header. */
export function NavPage({ to, children }: { to: string; children?: ReactNode }) {
  const item = findNavItem(to);
  return (
    <PageContainer>
      <PageHeader title={item.label} description={item.desc} />
      {children && <div className="mt-6 flex flex-col gap-6">{children}</div>}
    </PageContainer>
  );
}
