import type { ReactNode } from "react";
import { PageContainer, PageHeader } from "../kit";

/** A page with its header; its content goes below the header. */
export function NavPage({ title, description, children }: { title: string; description: string; children?: ReactNode }) {
  return (
    <PageContainer>
      <PageHeader title={title} description={description} />
      {children && <div className="mt-6 flex flex-col gap-6">{children}</div>}
    </PageContainer>
  );
}
