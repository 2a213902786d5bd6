/**
 * Tab however X delivers it: with Shift it is ISO_Left_Tab, which WebKitGTK names "Unidentified"; its
 * physical key (`code`) and key code are still Tab's.
 */
export function isTabKey(e: Pick<KeyboardEvent, "key" | "code" | "keyCode">): boolean {
  return e.key === "Tab" || e.code === "Tab" || e.keyCode === 9;
}
