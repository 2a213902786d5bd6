import { useTranslation } from "react-i18next";

export function PageFallback() {
  const { t } = useTranslation("common");
  return (
    <div className="flex h-full w-full items-center justify-center" role="status" aria-label={t("pageFallback.loading")}>
      <div className="size-6 animate-spin rounded-full border-2 border-primary/30 border-t-primary" />
    </div>
  );
}
