import { useState } from "react";
import { useTranslation } from "react-i18next";
import { errorText } from "../../lib/bridge";
import { hostRefusal } from "../../kit/hostName";
import { Button, Field, Input, Select, Textarea, portNumber } from "../../kit";
import { Modal } from "./Modal";
import { SerialPortFields } from "./SerialPorts";
import { openSerialInActivePane, saveEditedConnection } from "../../features/terminal/connectionEditing";
import type { ConnectionSummary } from "../../features/terminal/vaultStore";

type Protocol = "ssh" | "telnet" | "serial";

export function ConnectionEditor({ editing, onClose }: { editing: ConnectionSummary | null; onClose: () => void }) {
  const { t } = useTranslation("common");
  const [protocol, setProtocol] = useState<Protocol>((editing?.protocol as Protocol) ?? "ssh");
  const [name, setName] = useState(editing?.name ?? "");
  const [host, setHost] = useState(editing?.host ?? "");
  const [port, setPort] = useState(String(editing?.port ?? 22));
  const [username, setUsername] = useState(editing?.username ?? "");
  const [authKind, setAuthKind] = useState(editing?.authKind ?? "password");
  const [secret, setSecret] = useState("");
  const [passphrase, setPassphrase] = useState("");
  const [serialPath, setSerialPath] = useState("");
  const [baud, setBaud] = useState(9600);
  const [error, setError] = useState<string | null>(null);
  const [portError, setPortError] = useState<string | null>(null);
  const [hostError, setHostError] = useState<string | null>(null);
  const [keyError, setKeyError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const keep = editing !== null;
  // A blank key field keeps only a key: a stored password is no key.
  const keyStored = editing?.authKind === "key" && editing.hasSecret;

  const changeProtocol = (p: Protocol) => {
    setProtocol(p);
    setPort(p === "ssh" ? "22" : "23");
    setPortError(null);
  };

  const save = async () => {
    const portValue = portNumber(port);
    const portOk = portValue !== null;
    const keyOk = protocol !== "ssh" || authKind !== "key" || secret.trim() !== "" || keyStored;
    setPortError(portOk ? null : t("terminal.editor.portRange"));
    setKeyError(keyOk ? null : t("terminal.editor.keyRequired"));
    // The connection resolves the host as any address lookup does: a link-local zone is fine.
    const badHost = hostRefusal(host, { zone: true });
    setHostError(badHost && t(badHost.key, badHost.values));
    if (!portOk || !keyOk || badHost) return;
    setBusy(true);
    setError(null);
    try {
      await saveEditedConnection(editing, { name, protocol, host, port: portValue, username, authKind }, secret, passphrase);
      onClose();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const openSerial = () => {
    if (!serialPath.trim()) {
      setError(t("terminal.editor.choosePort"));
      return;
    }
    openSerialInActivePane(serialPath.trim(), baud);
    onClose();
  };

  return (
    <Modal title={editing ? t("terminal.editor.editTitle") : t("terminal.editor.newTitle")} onClose={onClose}>
      {/* Enter in a field does what the form's main button does. */}
      <form
        className="flex flex-col gap-4"
        onSubmit={(e) => {
          e.preventDefault();
          if (protocol === "serial") openSerial();
          else if (name.trim() && host.trim() && !busy) void save();
        }}
      >
        <Field label={t("terminal.editor.protocol")}>
          <Select value={protocol} onChange={(e) => changeProtocol(e.target.value as Protocol)}>
            <option value="ssh">SSH</option>
            <option value="telnet">Telnet</option>
            <option value="serial">Serial</option>
          </Select>
        </Field>
        {protocol === "serial" ? (
          <>
            <SerialPortFields kept="" baud={baud} onPath={setSerialPath} onBaud={setBaud} />
            <p className="text-xs text-on-surface-variant">{t("terminal.editor.serialNote")}</p>
          </>
        ) : (
          <>
            <Field label={t("terminal.editor.name")}>
              <Input value={name} required placeholder="Core switch" onChange={(e) => setName(e.target.value)} />
            </Field>
            <div className="flex gap-3">
              <Field label={t("terminal.editor.host")} className="flex-1" error={hostError}>
                <Input
                  value={host}
                  required
                  placeholder="10.0.0.1"
                  aria-invalid={hostError !== null}
                  onChange={(e) => {
                    setHost(e.target.value);
                    setHostError(null);
                  }}
                />
              </Field>
              <Field label={t("terminal.editor.port")} className="w-28" error={portError}>
                <Input
                  inputMode="numeric"
                  value={port}
                  aria-invalid={portError !== null}
                  onChange={(e) => {
                    setPort(e.target.value);
                    setPortError(null);
                  }}
                />
              </Field>
            </div>
            <Field label={t("terminal.editor.username")}>
              <Input value={username} placeholder="admin" onChange={(e) => setUsername(e.target.value)} />
            </Field>
            {protocol === "ssh" && (
              <>
                <Field label={t("terminal.editor.auth")}>
                  <Select
                    value={authKind}
                    onChange={(e) => {
                      setAuthKind(e.target.value);
                      setKeyError(null);
                    }}
                  >
                    <option value="password">{t("terminal.editor.authPassword")}</option>
                    <option value="key">{t("terminal.editor.authKey")}</option>
                    <option value="none">{t("terminal.editor.authNone")}</option>
                  </Select>
                </Field>
                {authKind === "password" && (
                  <Field label={keep ? t("terminal.editor.passwordKeep") : t("terminal.editor.password")}>
                    <Input type="password" autoComplete="off" value={secret} onChange={(e) => setSecret(e.target.value)} />
                  </Field>
                )}
                {authKind === "key" && (
                  <>
                    <Field label={keyStored ? t("terminal.editor.keyKeep") : t("terminal.editor.key")} error={keyError}>
                      <Textarea
                        mono
                        rows={4}
                        placeholder="-----BEGIN OPENSSH PRIVATE KEY-----"
                        value={secret}
                        aria-invalid={keyError !== null}
                        onChange={(e) => {
                          setSecret(e.target.value);
                          setKeyError(null);
                        }}
                      />
                    </Field>
                    <Field label={keep ? t("terminal.editor.passphraseKeep") : t("terminal.editor.passphrase")}>
                      <Input
                        type="password"
                        autoComplete="off"
                        placeholder={t("terminal.editor.passphraseHint")}
                        value={passphrase}
                        onChange={(e) => setPassphrase(e.target.value)}
                      />
                    </Field>
                  </>
                )}
              </>
            )}
            {protocol === "telnet" && <p className="text-xs text-warning">{t("terminal.editor.telnetWarning")}</p>}
          </>
        )}
        {error && (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="ghost" size="sm" onClick={onClose}>
            {t("terminal.cancel")}
          </Button>
          {protocol === "serial" ? (
            <Button size="sm" type="submit">
              {t("terminal.serial.title")}
            </Button>
          ) : (
            <Button size="sm" type="submit" disabled={!name.trim() || !host.trim()} loading={busy}>
              {t("terminal.editor.save")}
            </Button>
          )}
        </div>
      </form>
    </Modal>
  );
}
