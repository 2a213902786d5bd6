import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Button, Card, Field, Input, Select } from "../../../kit";
import { launchRemediation, VaultStore } from "../../../features/terminal/store";
import { useOpenTool } from "../nav";
import { buildDeviceScript, portProblem, sentLines, type RemediationFix } from "../../../features/health/remediation/catalogue";
import { FixHistoryStore } from "../../../features/health/remediation/history";

export function DeviceFixCard({ fix, onLaunched }: { fix: RemediationFix; onLaunched: () => void }) {
  const { t } = useTranslation();
  const open = useOpenTool();
  const unlocked = VaultStore((s) => s.status?.unlocked ?? false);
  const connections = VaultStore((s) => s.connections);
  const [form, setForm] = useState(false);
  const [connectionId, setConnectionId] = useState("");
  const [port, setPort] = useState("");
  const device = fix.device!;

  useEffect(() => {
    void VaultStore.getState().refreshStatus();
  }, []);

  const usable = unlocked && connections.length > 0;
  const problem = device.needsPort ? portProblem(port) : null;
  const chosen = connections.find((c) => c.id === connectionId);

  const launch = () => {
    if (!chosen || problem) return;
    const script = buildDeviceScript(fix, port.trim());
    const entryId = FixHistoryStore.recordDeviceFix(fix, `${chosen.name} (${chosen.host})`, sentLines(script));
    launchRemediation({
      connectionId: chosen.id,
      script,
      onSettle: (ok) => FixHistoryStore.settleDeviceFix(entryId, ok),
    });
    onLaunched();
    open("/terminal");
  };

  return (
    <Card className="flex flex-col gap-2 bg-surface-container-low p-4" data-fix={fix.id}>
      <div className="flex items-center gap-2">
        <h3 className="flex-1 font-medium">{fix.title}</h3>
        <Badge variant={fix.risk === "high" ? "destructive" : "warning"}>
          {t("health.fix.risk", { risk: t(`health.fix.riskLevel.${fix.risk}`) })}
        </Badge>
      </div>
      <p className="text-sm text-on-surface-variant">{fix.description}</p>
      <p className="text-sm text-warning">{fix.caution ?? t("health.fix.deviceCaution")}</p>
      <pre className="overflow-x-auto rounded-lg bg-surface-container-high p-2 font-mono text-xs">
        {device.steps.map((s) => s.send.split("{{port}}").join(port.trim() || "{{port}}")).join("\n")}
      </pre>
      {!usable ? (
        <div className="flex flex-col gap-2">
          <p className="text-sm text-on-surface-variant">{t("health.fix.deviceNeedsVault")}</p>
          <Button size="sm" variant="outline" className="self-start" onClick={() => open("/terminal")}>
            {t("health.actions.openTerminal")}
          </Button>
        </div>
      ) : !form ? (
        <Button size="sm" className="self-start" onClick={() => setForm(true)}>
          {t("health.fix.setUp")}
        </Button>
      ) : (
        <div className="flex flex-col gap-3">
          <Field label={t("health.fix.device")}>
            <Select value={connectionId} onChange={(e) => setConnectionId(e.target.value)}>
              <option value="">{t("health.fix.selectConnection")}</option>
              {connections.map((c) => (
                <option key={c.id} value={c.id}>
                  {`${c.name} · ${c.host}:${c.port} (${c.protocol})`}
                </option>
              ))}
            </Select>
          </Field>
          {device.needsPort && (
            <Field label={t("health.fix.port")} hint={port !== "" && problem ? t(`health.fix.${problem}`) : undefined}>
              <Input
                value={port}
                mono
                placeholder={t("health.fix.portPlaceholder")}
                onChange={(e) => setPort(e.target.value)}
                aria-invalid={port !== "" && problem !== null}
              />
            </Field>
          )}
          <p className="text-xs text-on-surface-variant">{t("health.fix.deviceNote")}</p>
          <div className="flex gap-2">
            <Button size="sm" variant="ghost" onClick={() => setForm(false)}>
              {t("health.fix.cancel")}
            </Button>
            <Button
              size="sm"
              variant={fix.risk === "high" ? "destructive" : "primary"}
              disabled={!chosen || problem !== null}
              onClick={launch}
            >
              {t("health.fix.applyOnDevice")}
            </Button>
          </div>
        </div>
      )}
    </Card>
  );
}
