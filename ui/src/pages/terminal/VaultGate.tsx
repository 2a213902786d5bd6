import { useState, type FormEvent } from "react";
import { KeyRound } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, Card, Field, Input } from "../../kit";
import { VaultStore } from "../../features/terminal/vaultStore";
import { DamagedVault, KeptAsideNotice } from "./DamagedVault";

export const MIN_MASTER_LENGTH = 12;

export function VaultGate() {
  const { t } = useTranslation("common");
  const exists = VaultStore((s) => s.status?.exists === true);
  const damaged = VaultStore((s) => s.status?.damaged === true);
  const vaultError = VaultStore((s) => s.vaultError);
  const [master, setMaster] = useState("");
  const [confirm, setConfirm] = useState("");
  const [busy, setBusy] = useState(false);

  const creating = !exists;
  const tooShort = creating && master.length > 0 && master.length < MIN_MASTER_LENGTH;
  const mismatch = creating && confirm.length > 0 && confirm !== master;
  // A new vault needs a long enough password typed twice alike; the button waits for that.
  const ready = creating ? master.length >= MIN_MASTER_LENGTH && confirm === master : master.length > 0;
  const awaitingConfirm = creating && !tooShort && master.length > 0 && confirm.length === 0;
  // Why "Create vault" cannot be pressed yet, in every state of the form.
  const blocked =
    !creating || ready
      ? null
      : master.length === 0
        ? t("terminal.vault.needMaster")
        : tooShort
          ? t("terminal.vault.tooShort")
          : confirm.length === 0
            ? t("terminal.vault.confirmHint")
            : t("terminal.vault.mismatch");

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || busy) return;
    setBusy(true);
    const s = VaultStore.getState();
    await (creating ? s.initVault(master) : s.unlockVault(master));
    setMaster("");
    setConfirm("");
    setBusy(false);
  };

  if (damaged) return <DamagedVault />;

  return (
    <div className="flex h-full items-center justify-center p-8">
      <Card className="w-full max-w-md p-6">
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <div className="flex items-center gap-2">
            <KeyRound className="size-5 text-primary" aria-hidden="true" />
            <h2 className="text-lg font-semibold text-text-heading">
              {creating ? t("terminal.vault.createTitle") : t("terminal.vault.unlockTitle")}
            </h2>
          </div>
          <p className="text-sm text-on-surface-variant">{creating ? t("terminal.vault.createBody") : t("terminal.vault.unlockBody")}</p>
          <KeptAsideNotice />
          <Field label={t("terminal.vault.master")} error={tooShort ? t("terminal.vault.tooShort") : null}>
            <Input type="password" autoFocus value={master} onChange={(e) => setMaster(e.target.value)} autoComplete="off" />
          </Field>
          {creating && (
            <Field
              label={t("terminal.vault.confirm")}
              error={mismatch ? t("terminal.vault.mismatch") : null}
              hint={awaitingConfirm ? t("terminal.vault.confirmHint") : undefined}
            >
              <Input type="password" value={confirm} onChange={(e) => setConfirm(e.target.value)} autoComplete="off" />
            </Field>
          )}
          {vaultError && (
            <p role="alert" className={vaultError === "preview" ? "text-sm text-on-surface-variant" : "text-sm text-destructive"}>
              {vaultError === "preview" ? t("terminal.vault.preview") : vaultError}
            </p>
          )}
          <Button
            type="submit"
            disabled={!ready}
            loading={busy}
            title={blocked ?? undefined}
            aria-describedby={blocked && master.length === 0 ? "vault-create-blocked" : undefined}
          >
            {creating ? t("terminal.vault.create") : t("terminal.vault.unlock")}
          </Button>
          {/* The fields say the other reasons beside themselves; an empty form has no field to say it. */}
          {blocked && master.length === 0 && (
            <p id="vault-create-blocked" className="text-xs text-on-surface-variant">
              {blocked}
            </p>
          )}
        </form>
      </Card>
    </div>
  );
}
