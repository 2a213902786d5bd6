/** The logo mark: a signal path crossing three nodes, on a white tile. */
export function AppLogo({ size = 36 }: { size?: number }) {
  return (
    <div
      className="flex shrink-0 items-center justify-center rounded-xl bg-white shadow-md"
      style={{ width: size, height: size }}
      aria-hidden="true"
    >
      <svg viewBox="0 0 24 24" width={size * 0.7} height={size * 0.7} fill="none">
        <path d="M3 17 9 8l6 8 6-10" stroke="#7458fd" strokeWidth="2.4" strokeLinecap="round" strokeLinejoin="round" />
        <circle cx="9" cy="8" r="2.2" fill="#7458fd" />
        <circle cx="15" cy="16" r="2.2" fill="#22c55e" />
        <circle cx="21" cy="6" r="1.6" fill="#7458fd" />
      </svg>
    </div>
  );
}
