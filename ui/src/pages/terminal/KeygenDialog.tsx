import { useState } from "react";
import { useTranslation } from "react-i18next";
import { errorText, isDesktopShell } from "../../lib/bridge";
import { generateSshKey, type KeyPair } from "../../features/terminal/commands";
import { Button, Field, Input, onEnter, Select, Textarea } from "../../kit";
import { Modal } from "./Modal";
import { VaultStore } from "../../features/terminal/vaultStore";

function CopyField({ label, value }: { label: string; value: string }) {
  const { t } = useTranslation("common");
  const [copied, setCopied] = useState(false);
  return (
    <Field label={label}>
      <Textarea mono readOnly rows={4} value={value} />
      <Button
        size="sm"
        variant="secondary"
        onClick={() =>
          void navigator.clipboard?.writeText(value).then(() => {
            setCopied(true);
            setTimeout(() => setCopied(false), 2000);
          })
        }
      >
        {copied ? t("terminal.keygen.copied") : t("terminal.keygen.copy")}
      </Button>
    </Field>
  );
}

export function KeygenDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation("common");
  const all = VaultStore((s) => s.connections);
  const connections = all.filter((c) => c.protocol === "ssh");
  const [keyType, setKeyType] = useState("ed25519");
  const [pair, setPair] = useState<KeyPair | null>(null);
  const [target, setTarget] = useState("");
  const [passphrase, setPassphrase] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<{ ok: boolean; text: string } | null>(null);

  const generate = async () => {
    if (!isDesktopShell()) return;
    setBusy(true);
    setMessage(null);
    try {
      setPair(await generateSshKey({ keyType }));
    } catch (e) {
      setMessage({ ok: false, text: errorText(e) });
    } finally {
      setBusy(false);
    }
  };

  const importKey = async () => {
    const c = VaultStore.getState().connections.find((x) => x.id === target);
    if (!c || !pair) {
      setMessage({ ok: false, text: t("terminal.keygen.notFound") });
      return;
    }
    try {
      await VaultStore.getState().saveConnection(
        { id: c.id, name: c.name, protocol: c.protocol, host: c.host, port: c.port, username: c.username, authKind: "key" },
        pair.privateKey,
        passphrase || null,
      );
      setMessage({ ok: true, text: t("terminal.keygen.imported") });
    } catch (e) {
      setMessage({ ok: false, text: errorText(e) });
    }
  };

  return (
    <Modal title={t("terminal.keygen.title")} onClose={onClose} wide>
      <Field label={t("terminal.keygen.algorithm")}>
        <Select value={keyType} onChange={(e) => setKeyType(e.target.value)}>
          <option value="ed25519">{t("terminal.keygen.ed25519")}</option>
          <option value="rsa">{t("terminal.keygen.rsa")}</option>
        </Select>
      </Field>
      <Button onClick={() => void generate()} loading={busy} disabled={!isDesktopShell()}>
        {t("terminal.keygen.generate")}
      </Button>
      {pair && (
        <>
          <CopyField label={t("terminal.keygen.public")} value={pair.publicKey} />
          <CopyField label={t("terminal.keygen.private")} value={pair.privateKey} />
          <h3 className="text-sm font-semibold">{t("terminal.keygen.importTitle")}</h3>
          <Select aria-label={t("terminal.keygen.importTitle")} value={target} onChange={(e) => setTarget(e.target.value)}>
            <option value="">{t("terminal.keygen.choose")}</option>
            {connections.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name} ({c.host})
              </option>
            ))}
          </Select>
          <Field label={t("terminal.keygen.passphrase")}>
            <Input
              type="password"
              autoComplete="off"
              placeholder={t("terminal.keygen.passphraseHint")}
              value={passphrase}
              onChange={(e) => setPassphrase(e.target.value)}
              onKeyDown={onEnter(() => target && void importKey())}
            />
          </Field>
          <p className="text-xs text-on-surface-variant">{t("terminal.keygen.note")}</p>
          <Button size="sm" disabled={!target} onClick={() => void importKey()}>
            {t("terminal.keygen.import")}
          </Button>
        </>
      )}
      {message && (
        <p role={message.ok ? "status" : "alert"} className={message.ok ? "text-sm text-success" : "text-sm text-destructive"}>
          {message.text}
        </p>
      )}
      <div className="flex justify-end">
        <Button size="sm" variant="ghost" onClick={onClose}>
          {t("terminal.close")}
        </Button>
      </div>
    </Modal>
  );
}
