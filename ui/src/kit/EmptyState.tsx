import type { ComponentType, ReactNode } from "react";

export function EmptyState({
  icon: Icon,
  title,
  description,
  action,
}: {
  icon?: ComponentType<{ className?: string; "aria-hidden"?: boolean }>;
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className="flex flex-col items-center justify-center gap-3 px-16 py-6 text-center">
      {Icon && (
        <div className="flex size-14 items-center justify-center rounded-2xl bg-surface-container" data-testid="empty-icon">
          <Icon className="size-7 text-muted-foreground" aria-hidden={true} />
        </div>
      )}
      <h3 className="text-base font-semibold text-on-surface">{title}</h3>
      {description && <p className="max-w-[24rem] text-sm text-on-surface-variant">{description}</p>}
      {action}
    </div>
  );
}
