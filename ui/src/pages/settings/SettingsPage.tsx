import { useRef, useState, type ReactNode } from "react";
import { Check, CircleAlert, CircleCheck, Database, Download, Info, Moon, RefreshCw, Sun, Upload } from "lucide-react";
import { useTranslation } from "react-i18next";
import { isDesktopShell } from "../../lib/bridge";
import { failureText } from "../../i18n/failure";
import { message, say, type Message } from "../../i18n/message";
import { vaultExportDialog, vaultImportDialog } from "./commands";
import { ThirdPartyNoticesLink } from "./ThirdPartyNotices";
import { ThemeStore, type Theme } from "../../lib/stores/theme";
import { APP_VERSION } from "../../lib/version";
import {
  checkForUpdate,
  installAndRelaunch,
  isBrowserPreview,
  isUpdaterUnavailable,
  type UpdateDescriptor,
} from "../../features/update/updater";
import { Badge, Button, Card, PageContainer, PageHeader } from "../../kit";

// The row's control never shrinks; what it reports (done, up to date, a failure) takes a line of its own
// under it, as wide as the row, so a long text wraps there instead of squeezing the description.
function SettingRow({ label, desc, children }: { label: string; desc: string; children: ReactNode }) {
  return (
    <div className="grid grid-cols-[minmax(0,1fr)_auto] items-center gap-x-4 gap-y-1 p-5">
      <div className="min-w-0">
        <div className="text-sm font-medium text-on-surface">{label}</div>
        <div className="text-xs text-on-surface-variant">{desc}</div>
      </div>
      {children}
    </div>
  );
}

/** A control's report, on the row's next line under the control, wrapping within the row. */
function Outcome({ tone, icon, children }: { tone: "alert" | "status"; icon: ReactNode; children: ReactNode }) {
  return (
    <p role={tone} className="col-span-2 flex max-w-full items-start gap-1 justify-self-end text-xs [overflow-wrap:anywhere]">
      {icon}
      <span className="min-w-0">{children}</span>
    </p>
  );
}

function Section({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-4">
      <PageHeader title={title} description={description} />
      {children}
    </section>
  );
}

function ThemeOption({ theme, icon, label }: { theme: Theme; icon: ReactNode; label: string }) {
  const active = ThemeStore((s) => s.theme === theme);
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={() => ThemeStore.getState().setTheme(theme)}
      className={`inline-flex items-center gap-2 rounded-md px-3 py-1.5 text-sm font-medium [&_svg]:size-4 ${active ? "bg-card text-on-surface shadow-sm" : "text-on-surface-variant hover:text-on-surface"}`}
    >
      {icon}
      {label}
    </button>
  );
}

// What happened is kept as it came and worded when shown, so it follows a change of language.
type FileAction = { state: "idle" } | { state: "busy" } | { state: "done"; message: Message } | { state: "error"; failure: unknown };

function VaultFileAction({ kind }: { kind: "export" | "import" }) {
  const { t } = useTranslation("common");
  const [action, setAction] = useState<FileAction>({ state: "idle" });
  const run = async () => {
    if (!isDesktopShell()) {
      setAction({ state: "error", failure: message("settings.vaultDesktopOnly") });
      return;
    }
    setAction({ state: "busy" });
    try {
      const done = await (kind === "export"
        ? vaultExportDialog({ title: t("settings.saveTitles.vaultExport") })
        : vaultImportDialog({ title: t("settings.saveTitles.vaultImport") }));
      setAction(
        done ? { state: "done", message: message(kind === "export" ? "settings.exported" : "settings.imported") } : { state: "idle" },
      );
    } catch (e) {
      setAction({ state: "error", failure: e ?? String(e) });
    }
  };
  const Icon = action.state === "done" ? Check : kind === "export" ? Upload : Download;
  return (
    <>
      <Button size="sm" variant="secondary" className="justify-self-end" loading={action.state === "busy"} onClick={() => void run()}>
        <Icon /> {kind === "export" ? t("settings.exportButton") : t("settings.importButton")}
      </Button>
      {action.state === "done" && (
        <Outcome tone="status" icon={null}>
          <span className="text-[10px] text-success">{say(action.message, t)}</span>
        </Outcome>
      )}
      {action.state === "error" && (
        <Outcome tone="alert" icon={<CircleAlert className="mt-0.5 size-3 shrink-0 text-destructive" aria-hidden="true" />}>
          <span className="text-[10px] text-destructive">{failureText(action.failure, t)}</span>
        </Outcome>
      )}
    </>
  );
}

type UpdateState =
  | { state: "idle" | "checking" | "uptodate" | "installing" }
  | { state: "available"; version: string }
  | { state: "error"; failure: unknown };

function UpdateControl() {
  const { t } = useTranslation("common");
  const [st, setSt] = useState<UpdateState>({ state: "idle" });
  const held = useRef<UpdateDescriptor | null>(null);

  const check = async () => {
    if (!isDesktopShell()) {
      setSt({ state: "error", failure: message("settings.updatesDesktopOnly") });
      return;
    }
    setSt({ state: "checking" });
    try {
      const found = await checkForUpdate();
      held.current = found;
      setSt(found ? { state: "available", version: found.version } : { state: "uptodate" });
    } catch (e) {
      const failure = isBrowserPreview(e)
        ? message("settings.updatesDesktopOnly")
        : isUpdaterUnavailable(e)
          ? message("settings.updatesUnavailable")
          : (e ?? String(e));
      setSt({ state: "error", failure });
    }
  };

  const install = async () => {
    if (!held.current) return;
    setSt({ state: "installing" });
    try {
      await installAndRelaunch(held.current);
    } catch (e) {
      setSt({ state: "error", failure: e ?? String(e) });
    }
  };

  const busy = st.state === "checking" || st.state === "installing";
  return (
    <>
      {st.state === "available" ? (
        <Button size="sm" className="justify-self-end" onClick={() => void install()}>
          <Download /> {t("settings.installVersion", { version: st.version })}
        </Button>
      ) : (
        <Button size="sm" variant="secondary" className="justify-self-end" loading={busy} onClick={() => void check()}>
          {!busy && <RefreshCw />}
          {st.state === "installing" ? t("settings.installing") : t("settings.checkForUpdates")}
        </Button>
      )}
      {st.state === "uptodate" && (
        <Outcome tone="status" icon={<CircleCheck className="size-4 shrink-0 text-success" aria-hidden="true" />}>
          <span className="text-success">{t("settings.upToDate")}</span>
        </Outcome>
      )}
      {st.state === "error" && (
        <Outcome tone="alert" icon={<CircleAlert className="size-4 shrink-0 text-warning" aria-hidden="true" />}>
          <span className="text-on-surface-variant">{failureText(st.failure, t)}</span>
        </Outcome>
      )}
    </>
  );
}

export default function SettingsPage() {
  const { t } = useTranslation("common");
  const rows = "divide-y divide-border/50 p-0";
  return (
    <PageContainer>
      <div className="flex flex-col gap-9">
        <PageHeader title={t("settings.page.title")} description={t("settings.page.description")} />
        <Section title={t("settings.appearanceTitle")} description={t("settings.appearanceDescription")}>
          <Card className={rows}>
            <SettingRow label={t("settings.themeLabel")} desc={t("settings.themeDesc")}>
              <div className="flex gap-1 rounded-lg bg-surface-container p-1">
                <ThemeOption theme="light" icon={<Sun />} label={t("settings.lightTheme")} />
                <ThemeOption theme="dark" icon={<Moon />} label={t("settings.darkTheme")} />
              </div>
            </SettingRow>
          </Card>
        </Section>
        <Section title={t("settings.dataVaultTitle")} description={t("settings.dataVaultDescription")}>
          <Card className={rows}>
            <SettingRow label={t("settings.encryptedVaultLabel")} desc={t("settings.encryptedVaultDesc")}>
              <Badge variant="secondary">
                <Database className="size-3" aria-hidden="true" /> {t("settings.localSqlite")}
              </Badge>
            </SettingRow>
            <SettingRow label={t("settings.exportVaultLabel")} desc={t("settings.exportVaultDesc")}>
              <VaultFileAction kind="export" />
            </SettingRow>
            <SettingRow label={t("settings.importVaultLabel")} desc={t("settings.importVaultDesc")}>
              <VaultFileAction kind="import" />
            </SettingRow>
            <SettingRow label={t("settings.lookupDbLabel")} desc={t("settings.lookupDbDesc")}>
              <Badge variant="secondary">
                <Database className="size-3" aria-hidden="true" /> {t("settings.ouiGeoipBadge")}
              </Badge>
            </SettingRow>
          </Card>
        </Section>
        <Section title={t("settings.softwareUpdatesTitle")} description={t("settings.softwareUpdatesDescription")}>
          <Card className={rows}>
            <SettingRow
              label={t("settings.updateModeLabel")}
              desc={t("settings.updateModeDesc", { button: t("settings.checkForUpdates") })}
            >
              <Badge variant="secondary">{t("settings.checkBadge")}</Badge>
            </SettingRow>
            <SettingRow label={t("settings.checkNowLabel")} desc={t("settings.checkNowDesc")}>
              <UpdateControl />
            </SettingRow>
          </Card>
        </Section>
        <Section title={t("settings.aboutTitle")}>
          <Card className="flex gap-3 p-5">
            <Info className="size-4 text-on-surface-variant" aria-hidden="true" />
            <div className="flex flex-col gap-1 text-sm">
              <div className="font-medium text-text-heading">
                Vextorin <span className="font-mono text-xs text-muted-foreground">v{APP_VERSION}</span>
              </div>
              <div className="text-on-surface-variant">{t("settings.aboutDescription")}</div>
              <ThirdPartyNoticesLink />
            </div>
          </Card>
        </Section>
      </div>
    </PageContainer>
  );
}
