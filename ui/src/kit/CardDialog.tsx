import { X } from "lucide-react";
import { Button } from "./Button";
import { cardClassName } from "./Card";
import { classNames } from "./classNames";
import { Dialog, type DialogProps } from "./Dialog";

/** A card-shaped modal dialog with its close button in the top corner. */
export function CardDialog({
  closeLabel,
  onClose,
  className,
  children,
  ...dialog
}: Omit<DialogProps, "onClose"> & { closeLabel: string; onClose: () => void }) {
  return (
    <Dialog {...dialog} onClose={onClose} className={classNames(cardClassName(true), "relative w-full max-w-lg p-6", className)}>
      <Button variant="ghost" size="icon-sm" className="absolute top-3 right-3" aria-label={closeLabel} onClick={onClose}>
        <X aria-hidden="true" />
      </Button>
      {children}
    </Dialog>
  );
}
