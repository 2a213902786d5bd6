import { Moon, Sun } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button } from "../kit";
import { ThemeStore } from "../lib/stores/theme";

export function ThemeToggle() {
  const { t } = useTranslation("common");
  const theme = ThemeStore((s) => s.theme);
  const toggle = ThemeStore((s) => s.toggle);
  const dark = theme === "dark";
  return (
    <Button
      variant="ghost"
      size="icon-sm"
      aria-label={t("themeToggle.ariaLabel")}
      title={dark ? t("themeToggle.switchToLight") : t("themeToggle.switchToDark")}
      onClick={toggle}
    >
      {dark ? <Sun aria-hidden="true" /> : <Moon aria-hidden="true" />}
    </Button>
  );
}
