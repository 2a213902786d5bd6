import { classNames } from "./classNames";

/** A small row of mutually exclusive choices, shown as one pill with the chosen part raised. */
export function Segmented<T extends string>({
  value,
  options,
  onChange,
  className,
}: {
  value: T;
  options: readonly { value: T; label: string }[];
  onChange: (value: T) => void;
  className?: string;
}) {
  return (
    <div role="radiogroup" className={classNames("inline-flex rounded-[var(--radius)] bg-surface-container p-1", className)}>
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          role="radio"
          aria-checked={value === o.value}
          onClick={() => onChange(o.value)}
          className={classNames(
            "rounded-[8px] px-3 py-1 text-sm",
            value === o.value ? "bg-card font-semibold text-primary shadow-sm" : "text-on-surface-variant",
          )}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}
