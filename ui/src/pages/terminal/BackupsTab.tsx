import { useEffect, useMemo, useState } from "react";
import { Download, Save, Trash2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import { errorText } from "../../lib/bridge";
import { deleteBackup, listBackups, runSshBackup, saveBackup, type Backup } from "../../features/terminal/commands";
import { saveText } from "../../lib/files";
import { Badge, Button, Card, Field, Input, onEnter, Select } from "../../kit";
import { SaveNote, useSave } from "../../features/runs/save";
import { diffRows } from "../../lib/diffRows";
import { toggleSelection, utcDate } from "../../features/terminal/backups";
import { VaultStore } from "../../features/terminal/vaultStore";
import { formatDateTime, formatTextSize } from "../../lib/format";

const localTime = (s: number) => formatDateTime(s * 1000);

const wrapping = "h-auto min-h-8 max-w-full whitespace-normal py-1 text-left";

export function BackupsTab() {
  const { t } = useTranslation("common");
  const all = VaultStore((s) => s.connections);
  // Backups run over SSH; telnet connections cannot take part.
  const connections = useMemo(() => all.filter((c) => c.protocol === "ssh"), [all]);
  const [connectionId, setConnectionId] = useState("");
  const [command, setCommand] = useState("show running-config");
  const [backups, setBackups] = useState<Backup[]>([]);
  const [selected, setSelected] = useState<string[]>([]);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const { outcome: saved, save } = useSave();

  useEffect(() => {
    if (!connectionId && connections.length) setConnectionId(connections[0].id);
  }, [connections, connectionId]);

  const load = async (id: string) => {
    try {
      setBackups(await listBackups({ connectionId: id }));
    } catch {
      setError(t("terminal.backups.loadFailed"));
    }
  };

  useEffect(() => {
    setSelected([]);
    setBackups([]);
    if (connectionId) void load(connectionId);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [connectionId]);

  const runBackup = async () => {
    setRunning(true);
    setError(null);
    try {
      const output = await runSshBackup({ connectionId, command: command.trim() });
      await saveBackup({ connectionId, configText: output });
      await load(connectionId);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setRunning(false);
    }
  };

  const conn = connections.find((c) => c.id === connectionId);
  const remove = async (id: string) => {
    try {
      await deleteBackup({ id });
      setBackups((list) => list.filter((b) => b.id !== id));
      setSelected((sel) => sel.filter((s) => s !== id));
    } catch (e) {
      console.warn("delete backup:", errorText(e));
    }
  };

  const chosen = selected.map((id) => backups.find((b) => b.id === id)).filter((b): b is Backup => !!b);

  return (
    <div className="flex h-full flex-col gap-4 overflow-y-auto p-4">
      <Card className="flex flex-wrap items-end gap-3 p-4">
        <Field label={t("terminal.backups.connection")} className="min-w-56 flex-1">
          <Select value={connectionId} onChange={(e) => setConnectionId(e.target.value)}>
            {connections.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name} ({c.host}:{c.port})
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t("terminal.backups.command")} className="min-w-56 flex-1">
          <Input
            mono
            value={command}
            placeholder="show running-config"
            // held, not disabled, while the backup runs: Enter here keeps the focus here
            readOnly={running}
            onChange={(e) => setCommand(e.target.value)}
            onKeyDown={onEnter(() => !running && connectionId && command.trim() && void runBackup())}
          />
        </Field>
        <Button onClick={() => void runBackup()} loading={running} disabled={!connectionId || !command.trim()}>
          <Save /> {t("terminal.backups.run")}
        </Button>
      </Card>
      {error && (
        <Card role="alert" className="border-destructive/30 bg-destructive/10 p-3 text-sm text-destructive">
          {error}
        </Card>
      )}
      <SaveNote outcome={saved} />
      <div className="grid min-h-0 flex-1 grid-cols-[minmax(220px,1fr)_2fr] gap-4">
        <Card className="flex flex-col gap-2 overflow-y-auto p-3">
          <h3 className="text-sm font-semibold text-text-heading">{t("terminal.backups.history")}</h3>
          {backups.length === 0 && <p className="text-xs text-on-surface-variant">{t("terminal.backups.empty")}</p>}
          {backups.map((b) => (
            <div
              key={b.id}
              className={`flex flex-col gap-1 rounded-lg border p-2 text-xs ${selected.includes(b.id) ? "border-primary bg-primary/10" : "border-border"}`}
            >
              <button
                type="button"
                className="text-left"
                aria-pressed={selected.includes(b.id)}
                onClick={() => setSelected((s) => toggleSelection(s, b.id))}
              >
                <div className="font-medium text-on-surface">{localTime(b.createdAt)}</div>
                <div className="font-mono break-all text-on-surface-variant">ID: {b.id}</div>
                <div className="text-on-surface-variant">{formatTextSize(b.configText)}</div>
              </button>
              {/* A narrow column puts the buttons under each other, and a long label on two lines, never out of sight. */}
              <div className="flex flex-wrap gap-1">
                <Button
                  variant="ghost"
                  size="sm"
                  className={wrapping}
                  onClick={() =>
                    void save(() =>
                      saveText(`${conn?.name ?? "backup"}_config_${utcDate(b.createdAt)}.txt`, b.configText, {
                        title: t("terminal.saveTitles.backup"),
                      }),
                    )
                  }
                >
                  <Download /> {t("terminal.backups.download")}
                </Button>
                <Button variant="ghost" size="sm" className={wrapping} onClick={() => void remove(b.id)}>
                  <Trash2 /> {t("terminal.backups.delete")}
                </Button>
              </div>
            </div>
          ))}
        </Card>
        <Card className="min-h-0 overflow-auto p-3">
          {chosen.length === 0 && (
            <div className="flex flex-col gap-1 p-6 text-center">
              <h3 className="text-sm font-semibold text-text-heading">{t("terminal.backups.noneTitle")}</h3>
              <p className="text-xs text-on-surface-variant">{t("terminal.backups.noneBody")}</p>
            </div>
          )}
          {chosen.length === 1 && (
            <>
              <h3 className="mb-2 text-sm font-semibold text-text-heading">
                {t("terminal.backups.snapshot", { date: localTime(chosen[0].createdAt) })}
              </h3>
              <pre className="font-mono text-xs whitespace-pre-wrap text-on-surface">{chosen[0].configText}</pre>
            </>
          )}
          {chosen.length === 2 && <DiffView first={chosen[0]} second={chosen[1]} />}
        </Card>
      </div>
    </div>
  );
}

function DiffView({ first, second }: { first: Backup; second: Backup }) {
  const { t } = useTranslation("common");
  // The older one is the baseline; on equal times the first chosen is B.
  const [a, b] = first.createdAt < second.createdAt ? [first, second] : [second, first];
  const result = useMemo(() => diffRows(a.configText, b.configText), [a, b]);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        <h3 className="text-sm font-semibold text-text-heading">{t("terminal.backups.diffTitle")}</h3>
        <Badge variant="success">+{result.added}</Badge>
        <Badge variant="destructive">−{result.removed}</Badge>
      </div>
      <div className="text-xs text-on-surface-variant">
        {t("terminal.backups.baseline", { date: localTime(a.createdAt) })} ·{" "}
        {t("terminal.backups.compare", { date: localTime(b.createdAt) })}
      </div>
      <table className="w-full font-mono text-xs">
        <tbody>
          {result.rows.map((r, i) => (
            <tr key={i} className={r.kind === "added" ? "bg-success/10" : r.kind === "removed" ? "bg-destructive/10" : ""}>
              <td className="w-10 pr-2 text-right text-muted-foreground">{r.a ?? ""}</td>
              <td className="w-10 pr-2 text-right text-muted-foreground">{r.b ?? ""}</td>
              <td className="w-4">{r.kind === "added" ? "+" : r.kind === "removed" ? "−" : ""}</td>
              <td className="whitespace-pre-wrap">{r.text || " "}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
