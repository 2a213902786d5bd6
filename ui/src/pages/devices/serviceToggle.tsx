import { useEffect, useRef, useState, type ComponentProps, type ReactNode } from "react";
import type { TFunction } from "i18next";
import { useFailureText } from "../../i18n/failure";
import type { Message } from "../../i18n/message";
import { Button, EmptyState, StatusDot, classNames, useRun } from "../../kit";

/**
 * Start and stop of a listening service from its form: the busy flag, and the error
 * shown under the form (the form's own check, or the back end's refusal).
 */
export function useServiceToggle({
  running,
  stop,
  start,
}: {
  running: boolean;
  stop: () => Promise<void>;
  /** The start call, or the message that says why the form cannot start yet. */
  start: () => (() => Promise<void>) | Message;
}) {
  const { failure, busy, run, clear } = useRun<null>();
  // The form's own check, apart from the call's failure; both are worded when shown.
  const [check, setCheck] = useState<Message | null>(null);
  const error = useFailureText(check ?? failure);

  const toggle = async () => {
    setCheck(null);
    clear();
    if (running) {
      await run(async () => {
        await stop();
        return null;
      });
      return;
    }
    const call = start();
    if (typeof call !== "function") {
      setCheck(call);
      return;
    }
    await run(async () => {
      await call();
      return null;
    });
  };

  return { error, busy, toggle: () => void toggle() };
}

/** While the service runs, its live status; then the one Start/Stop button. */
export function ServiceSwitch({
  running,
  busy,
  onToggle,
  status,
  startLabel,
  stopLabel,
  besideHints = false,
}: {
  running: boolean;
  busy: boolean;
  onToggle: () => void;
  status: ReactNode;
  startLabel: string;
  stopLabel: string;
  /** Beside fields with hints: lifted to line up with the inputs. */
  besideHints?: boolean;
}) {
  // The button is busy (disabled) while the service starts or stops, which takes the focus from it: the
  // keyboard that pressed it has it back once it is done.
  const button = useRef<HTMLButtonElement>(null);
  const pressed = useRef(false);
  useEffect(() => {
    if (busy || !pressed.current) return;
    pressed.current = false;
    if (document.activeElement === document.body || !document.activeElement) button.current?.focus();
  }, [busy]);
  return (
    <>
      {running && (
        <span className={classNames("flex items-center gap-2 text-sm", besideHints && "pb-7")} role="status">
          <StatusDot status="live" pulse />
          {status}
        </span>
      )}
      <Button
        className={classNames("ml-auto", besideHints && "mb-7")}
        variant={running ? "destructive" : "primary"}
        ref={button}
        loading={busy}
        onClick={() => {
          pressed.current = document.activeElement === button.current;
          onToggle();
        }}
      >
        {running ? stopLabel : startLabel}
      </Button>
    </>
  );
}

/** The empty log: waiting for the first entry while the service runs, else the idle hint. */
export function emptyLog(
  t: TFunction<"common">,
  texts: "devices.syslog" | "devices.tftp",
  icon: ComponentProps<typeof EmptyState>["icon"],
  running: boolean,
): ComponentProps<typeof EmptyState> {
  return running
    ? { icon, title: t(`${texts}.waitingTitle`), description: t(`${texts}.waitingDescription`) }
    : { icon, title: t(`${texts}.idleTitle`), description: t(`${texts}.idleDescription`) };
}
