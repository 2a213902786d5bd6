import type { ReactNode } from "react";
import { classNames } from "./classNames";

const widths = { default: "max-w-[1240px]", wide: "max-w-[1480px]", full: "max-w-none" } as const;

export function PageContainer({
  width = "default",
  className,
  children,
}: {
  width?: keyof typeof widths;
  className?: string;
  children: ReactNode;
}) {
  return (
    <div className="h-full w-full overflow-y-auto">
      <div className={classNames("mx-auto w-full px-8 py-7", widths[width], className)}>{children}</div>
    </div>
  );
}

export function PageHeader({ title, description, actions }: { title: ReactNode; description?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="flex items-end gap-4">
      <div className="min-w-0 flex-1">
        <h1 className="text-lg font-semibold tracking-tight text-text-heading">{title}</h1>
        {description && <p className="text-sm text-on-surface-variant">{description}</p>}
      </div>
      {actions && <div className="flex items-center gap-2">{actions}</div>}
    </div>
  );
}
