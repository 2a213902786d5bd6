import { isDesktopShell } from "./bridge";
import { command, ignored, unchecked } from "./command";

const saveTextFile = command<{ filename: string; contents: string; title: string }, unknown>("save_text_file", unchecked);
const copyTextCommand = command<{ text: string }, void>("copy_text", ignored);
const printPageCommand = command<Record<string, never>, void>("print_page", ignored);
/** `title` heads the save dialog and says what is saved. */
const saveBinaryFile = command<{ filename: string; data: number[]; title: string }, unknown>("save_binary_file", unchecked);

export interface SaveOptions {
  /** The save dialog's title: what is saved. */
  title: string;
  mime?: string;
}

export async function saveText(
  fileName: string,
  contents: string,
  { title, mime = "text/plain;charset=utf-8" }: SaveOptions,
): Promise<boolean> {
  if (isDesktopShell()) {
    return Boolean(await saveTextFile({ filename: fileName, contents, title }));
  }
  downloadBlob(new Blob([contents], { type: mime }), fileName);
  return true;
}

/** As saveText, for bytes: true once written, false when the user closed the dialog. */
export async function saveBytes(
  fileName: string,
  bytes: Uint8Array,
  { title, mime = "application/octet-stream" }: SaveOptions,
): Promise<boolean> {
  if (isDesktopShell()) {
    return Boolean(await saveBinaryFile({ filename: fileName, data: Array.from(bytes), title }));
  }
  downloadBlob(new Blob([bytes as BlobPart], { type: mime }), fileName);
  return true;
}

/** Outside the desktop app a file is saved as a browser download. */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = fileName;
  a.style.display = "none";
  document.body.appendChild(a);
  a.click();
  a.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

export async function copyText(text: string): Promise<void> {
  if (isDesktopShell()) {
    await copyTextCommand({ text });
    return;
  }
  try {
    if (!navigator.clipboard) throw new Error("no clipboard");
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // refused: fall back to a selected text area and the copy command
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.top = "0";
  area.style.left = "0";
  area.style.opacity = "0";
  document.body.appendChild(area);
  area.focus();
  area.select();
  let ok = false;
  try {
    ok = document.execCommand("copy");
  } catch {
    ok = false;
  } finally {
    area.remove();
  }
  if (!ok) throw new Error("Clipboard copy was blocked.");
}

/** The desktop shell prints through the native operation; elsewhere the browser's dialog. */
export async function printPage(): Promise<void> {
  const ua = navigator.userAgent;
  const nativePrint = isDesktopShell() && /Mac|Linux/.test(ua) && !/Windows/.test(ua);
  if (nativePrint) {
    await printPageCommand({});
    return;
  }
  window.print();
}
