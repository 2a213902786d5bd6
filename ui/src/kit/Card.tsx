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
    <Card role="alert" className={classNames("border-l-2 border-destructive/60 bg-destructive/5 p-4", className)}>
      <p className="text-sm text-destructive">{message}</p>
    </Card>
  );
}
