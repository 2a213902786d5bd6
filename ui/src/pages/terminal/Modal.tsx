import type { ReactNode } from "react";
import { createPortal } from "react-dom";
import { Dialog } from "../../kit";

/** The terminal's dialogs: a titled panel in the page's dialog layer. */
export function Modal({
  title,
  onClose,
  children,
  wide,
  question,
}: {
  title: string;
  onClose: () => void;
  children: ReactNode;
  wide?: boolean;
  /** Opens by itself under the user's hands: see Dialog. */
  question?: boolean;
}) {
  // Over the whole page, wherever it is asked from (a pane's notice sits in a container of its own).
  return createPortal(
    <Dialog
      layer="pageDialog"
      onClose={onClose}
      question={question}
      backdropClassName="bg-black/50 p-6"
      aria-label={title}
      className={`flex max-h-full w-full flex-col gap-4 overflow-y-auto rounded-xl border border-border bg-card p-6 shadow-xl ${wide ? "max-w-2xl" : "max-w-md"}`}
    >
      <h2 className="text-base font-semibold text-text-heading">{title}</h2>
      {children}
    </Dialog>,
    document.body,
  );
}
