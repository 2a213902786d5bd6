import { forwardRef } from "react";
import { Button, type ButtonProps } from "./Button";

/** A small icon-only button: its label is both the tooltip and the accessible name. */
export const IconButton = forwardRef<HTMLButtonElement, Omit<ButtonProps, "size" | "title" | "aria-label"> & { label: string }>(
  function IconButton({ label, variant = "ghost", ...props }, ref) {
    return <Button ref={ref} size="icon-sm" variant={variant} title={label} aria-label={label} {...props} />;
  },
);
