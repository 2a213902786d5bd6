import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, PageHeader, Tab, TabList, TabPanel, Tabs } from "../../kit";
import { BackupsTab } from "./BackupsTab";
import { ConnectionEditor } from "./ConnectionEditor";
import { ConnectionsBeam } from "./ConnectionsBeam";
import { ConnectionList } from "./ConnectionList";
import { KeygenDialog } from "./KeygenDialog";
import { TerminalTab } from "./TerminalTab";
import { VaultGate } from "./VaultGate";
import { holdKeysOnReturn } from "./paneFocus";
import { importConnections } from "../../features/terminal/connectionEditing";
import { say, type Message } from "../../i18n/message";
import { PaneStore } from "../../features/terminal/panes";
import { VaultStore, type ConnectionSummary } from "../../features/terminal/vaultStore";

/** Whether the page shows a terminal in its active pane on its return: an open vault and a pane with a target. */
function activePaneShowsTerminal(): boolean {
  const panes = PaneStore.getState();
  const pane = panes.panes[panes.activePaneId];
  return !!VaultStore.getState().status?.unlocked && !!(pane.connectionId || pane.serial);
}

export default function TerminalPage() {
  const status = VaultStore((s) => s.status);
  useEffect(() => {
    void VaultStore.getState().refreshStatus();
    // Leaving the page: keys typed right after coming back, before a terminal is shown, are not lost.
    return () => void holdKeysOnReturn("/terminal", activePaneShowsTerminal);
  }, []);
  const { t } = useTranslation("common");
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="px-6 pt-5 pb-2">
        <PageHeader title={t("terminal.page.title")} description={t("terminal.page.description")} />
      </div>
      <div className="min-h-0 flex-1">{status ? status.unlocked ? <UnlockedView /> : <VaultGate /> : null}</div>
    </div>
  );
}

function UnlockedView() {
  const { t } = useTranslation("common");
  const connections = VaultStore((s) => s.connections);
  const listHidden = PaneStore((s) => s.listHidden);
  const [editor, setEditor] = useState<ConnectionSummary | "new" | null>(null);
  const [keygen, setKeygen] = useState(false);
  const [beam, setBeam] = useState(false);
  const [importError, setImportError] = useState<Message | null>(null);

  const onImport = (data: unknown) => setImportError(importConnections(data));

  return (
    <div className="flex h-full min-h-0">
      {!listHidden && (
        <ConnectionList onNew={() => setEditor("new")} onEdit={setEditor} onKeygen={() => setKeygen(true)} onBeam={() => setBeam(true)} />
      )}
      <div className="flex min-w-0 flex-1 flex-col gap-2 p-3">
        {importError && (
          <div
            role="alert"
            className="flex items-center gap-2 rounded-lg border border-destructive/30 bg-destructive/10 px-3 py-2 text-sm text-destructive"
          >
            <span className="flex-1">{t("terminal.importRejected", { error: say(importError, t) })}</span>
            <Button size="sm" variant="ghost" title={t("terminal.dismiss")} onClick={() => setImportError(null)}>
              ×
            </Button>
          </div>
        )}
        <Tabs defaultValue="terminal" className="flex min-h-0 flex-1 flex-col gap-2">
          <TabList>
            <Tab value="terminal">{t("terminal.tabs.terminal")}</Tab>
            <Tab value="backups">{t("terminal.tabs.backups")}</Tab>
          </TabList>
          <TabPanel value="terminal" className="min-h-0 flex-1">
            <TerminalTab />
          </TabPanel>
          <TabPanel value="backups" className="min-h-0 flex-1">
            <BackupsTab />
          </TabPanel>
        </Tabs>
      </div>
      {editor && <ConnectionEditor editing={editor === "new" ? null : editor} onClose={() => setEditor(null)} />}
      {keygen && <KeygenDialog onClose={() => setKeygen(false)} />}
      {beam && <ConnectionsBeam payload={JSON.stringify(connections)} onClose={() => setBeam(false)} onImport={onImport} />}
    </div>
  );
}
