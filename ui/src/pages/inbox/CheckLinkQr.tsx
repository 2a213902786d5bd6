import QRCode from "qrcode";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

/** The check link as a QR code on a white tile 24 px larger than the image. */
export function CheckLinkQr({ value, size = 208 }: { value: string; size?: number }) {
  const { t } = useTranslation("common");
  const [state, setState] = useState<{ value: string; url: string | null; failed: boolean } | null>(null);

  useEffect(() => {
    let live = true;
    // SVG needs no canvas, so it renders the same in every web view.
    QRCode.toString(value, {
      type: "svg",
      width: size,
      margin: 1,
      errorCorrectionLevel: "M",
      color: { dark: "#1b1830", light: "#ffffff" },
    })
      .then((svg) => live && setState({ value, url: `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`, failed: false }))
      .catch(() => live && setState({ value, url: null, failed: true }));
    return () => {
      live = false;
    };
  }, [value, size]);

  const ready = state?.value === value ? state : null;
  return (
    <div className="flex items-center justify-center rounded-2xl bg-white" style={{ width: size + 24, height: size + 24 }}>
      {ready?.url ? (
        <img src={ready.url} width={size} height={size} alt={t("inbox.qrAlt")} />
      ) : ready?.failed ? (
        <p className="px-4 text-center text-sm text-[#1b1830]">{t("inbox.qrFailed")}</p>
      ) : (
        <div className="animate-pulse rounded-lg bg-neutral-200" style={{ width: size, height: size }} data-testid="qr-placeholder" />
      )}
    </div>
  );
}
