import { useEffect, useRef, type HTMLAttributes } from "react";
import { classNames } from "./classNames";
import { joinPulse } from "./pulse";

export type BadgeVariant = "default" | "secondary" | "success" | "warning" | "destructive" | "info" | "outline";

const badgeVariants: Record<BadgeVariant, string> = {
  default: "bg-primary-fixed text-accent-foreground",
  secondary: "bg-surface-container-high text-on-surface-variant",
  success: "bg-success/15 text-success",
  warning: "bg-warning/15 text-warning",
  destructive: "bg-destructive/15 text-destructive",
  info: "bg-info/15 text-info",
  outline: "ring-1 ring-inset ring-border/60 text-on-surface-variant",
};

export function Badge({ variant = "default", className, ...rest }: HTMLAttributes<HTMLSpanElement> & { variant?: BadgeVariant }) {
  return (
    <span
      className={classNames(
        "inline-flex items-center gap-1.5 rounded-[10px] px-2 py-0.5 text-[11px] font-medium tracking-wide",
        badgeVariants[variant],
        className,
      )}
      {...rest}
    />
  );
}

export type DotStatus = "live" | "success" | "idle" | "warning" | "error";

const dotColours: Record<DotStatus, string> = {
  live: "bg-success",
  success: "bg-success",
  idle: "bg-muted-foreground",
  warning: "bg-warning",
  error: "bg-destructive",
};

// The dot's box keeps its size and lays out alone: without that, each step of
// the halo had the page laid out and everything from the dot down to the
// bottom of the view drawn again (a 1000x500 drawing for a 22x22 halo).
export function StatusDot({ status, pulse, className }: { status: DotStatus; pulse?: boolean; className?: string }) {
  return (
    <span className={classNames("relative inline-flex size-2.5 shrink-0 [contain:size_layout_style]", className)} data-status={status}>
      {pulse && <Halo className={dotColours[status]} />}
      <span className={classNames("relative inline-flex size-2.5 rounded-full", dotColours[status])} />
    </span>
  );
}

function Halo({ className }: { className: string }) {
  const ref = useRef<HTMLSpanElement>(null);
  useEffect(() => (ref.current ? joinPulse(ref.current) : undefined), []);
  return <span ref={ref} aria-hidden="true" className={classNames("vx-halo absolute inset-0 rounded-full", className)} />;
}
