import type { HTMLAttributes } from "react";
import { classNames } from "./classNames";

export interface CardProps extends HTMLAttributes<HTMLDivElement> {
  elevated?: boolean;
}

/** A card's own classes, for panels (such as a dialog's) that are not a <Card>. */
export const cardClassName = (elevated?: boolean) =>
  classNames("vx-card rounded-2xl bg-card text-card-foreground", elevated && "shadow-md");

export function Card({ elevated, className, ...rest }: CardProps) {
  return <div className={classNames(cardClassName(elevated), className)} {...rest} />;
}

export function ErrorNote({ message, className }: { message: string; className?: string }) {
  return (
    <Card role="alert" className={classNames("min-w-0 border-l-2 border-destructive/60 bg-destructive/5 p-4", className)}>
      {/* A long word (a 300-character host) wraps rather than widening the page. */}
      <p className="text-sm [overflow-wrap:anywhere] text-destructive">{message}</p>
    </Card>
  );
}
