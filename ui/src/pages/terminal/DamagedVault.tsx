import { useState } from "react";
import { FileWarning } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, Card } from "../../kit";
import { VaultStore } from "../../features/terminal/vaultStore";

/** A vault file SQLite cannot read: the only way on is to move it aside (it is kept, never deleted) and start anew. */
export function DamagedVault() {
  const { t } = useTranslation("common");
  const vaultError = VaultStore((s) => s.vaultError);
  const [busy, setBusy] = useState(false);

  const moveAside = async () => {
    setBusy(true);
    await VaultStore.getState().moveDamagedVaultAside();
    setBusy(false);
  };

  return (
    <div className="flex h-full items-center justify-center p-8">
      <Card className="flex w-full max-w-md flex-col gap-4 p-6">
        <div className="flex items-center gap-2">
          <FileWarning className="size-5 text-destructive" aria-hidden="true" />
          <h2 className="text-lg font-semibold text-text-heading">{t("terminal.vault.damaged.title")}</h2>
        </div>
        <p className="text-sm text-on-surface-variant">{t("terminal.vault.damaged.body")}</p>
        {vaultError && vaultError !== "preview" && (
          <p role="alert" className="text-sm text-destructive">
            {vaultError}
          </p>
        )}
        <Button onClick={moveAside} loading={busy}>
          {t("terminal.vault.damaged.moveAside")}
        </Button>
      </Card>
    </div>
  );
}

/** Where the damaged file went, shown above the form that makes the new vault. */
export function KeptAsideNotice() {
  const { t } = useTranslation("common");
  const name = VaultStore((s) => s.keptAsideAs);
  if (!name) return null;
  return (
    <p role="status" className="text-sm text-on-surface-variant">
      {t("terminal.vault.damaged.keptAs", { name })}
    </p>
  );
}
