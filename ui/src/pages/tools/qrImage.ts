import QRCode from "qrcode";
import { isDesktopShell } from "../../lib/bridge";
import { downloadBlob } from "../../lib/files";
import { showSaveDialog, writeFile } from "./commands";

export interface QrLook {
  width: number;
  dark: string;
  light: string;
}

export const PREVIEW: QrLook = { width: 208, dark: "#1b1830", light: "#ffffff" };
export const EXPORT_COLOURS = { dark: "#011638", light: "#F5F1ED" };

export function renderQr(payload: string, look: QrLook): Promise<string> {
  return QRCode.toDataURL(payload, {
    margin: 1,
    width: look.width,
    errorCorrectionLevel: "M",
    color: { dark: look.dark, light: look.light },
  });
}

/** The bytes of a base64 data address (read here: the page policy keeps fetch off data: URLs). */
export function dataUrlBytes(url: string): Uint8Array<ArrayBuffer> {
  const bin = atob(url.slice(url.indexOf(",") + 1));
  return Uint8Array.from(bin, (c) => c.charCodeAt(0));
}

/** Puts the PNG on the clipboard; false when the web view refuses images. */
export async function copyPng(bytes: Uint8Array<ArrayBuffer>): Promise<boolean> {
  try {
    if (typeof ClipboardItem === "undefined" || !navigator.clipboard?.write) return false;
    await navigator.clipboard.write([new ClipboardItem({ "image/png": new Blob([bytes], { type: "image/png" }) })]);
    return true;
  } catch {
    return false;
  }
}

/** Desktop: native save dialog, then the bytes to the chosen file. Browser: a download. */
export async function savePng(bytes: Uint8Array<ArrayBuffer>, name: string, title: string, filterName: string): Promise<boolean> {
  if (isDesktopShell()) {
    const path = await showSaveDialog({
      title,
      defaultPath: name,
      filters: [{ name: filterName, extensions: ["png"] }],
    });
    if (typeof path !== "string" || !path) return false;
    await writeFile({ path, data: Array.from(bytes) });
    return true;
  }
  downloadBlob(new Blob([bytes], { type: "image/png" }), name);
  return true;
}
