import { useState } from "react";
import { Plus, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, Field, Input, onEnter, Select } from "../../kit";
import { newScriptId, type AutomationScript, type ScriptStep } from "../../features/terminal/scripts";
import { AutomationStore } from "../../features/terminal/automation";

let stepSeq = 0;
const newStep = (value = ""): ScriptStep => ({ id: `st${Date.now().toString(36)}${stepSeq++}`, type: "expect", value, send: "" });

export function ScriptEditor({ script, onDone }: { script: AutomationScript | null; onDone: () => void }) {
  const { t } = useTranslation("common");
  const [name, setName] = useState(script?.name ?? "");
  const [description, setDescription] = useState(script?.description ?? "");
  const [steps, setSteps] = useState<ScriptStep[]>(script ? structuredClone(script.steps) : [newStep("[>#]$")]);
  const patch = (i: number, p: Partial<ScriptStep>) => setSteps((list) => list.map((s, j) => (j === i ? { ...s, ...p } : s)));

  const save = () => {
    AutomationStore.getState().saveScript({
      id: script?.id ?? newScriptId(),
      name: name.trim(),
      description: description.trim(),
      steps: steps.filter((s) => s.value.trim() !== ""),
    });
    onDone();
  };

  const saveOnEnter = onEnter(() => name.trim() && save());

  return (
    <div className="flex flex-col gap-3 text-xs">
      <h2 className="text-sm font-semibold text-text-heading">{script ? t("terminal.auto.editTitle") : t("terminal.auto.newTitle")}</h2>
      <Input
        aria-label={t("terminal.auto.name")}
        required
        placeholder="Script Name (e.g. Cisco Syslog Conf)"
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={saveOnEnter}
      />
      <Input
        aria-label={t("terminal.auto.description")}
        placeholder="Brief description"
        value={description}
        onChange={(e) => setDescription(e.target.value)}
        onKeyDown={saveOnEnter}
      />
      {steps.map((s, i) => (
        <div key={s.id} className="flex flex-col gap-2 rounded-lg border border-border p-2">
          <div className="flex items-center justify-between">
            <span className="font-medium">{t("terminal.auto.step", { n: i + 1 })}</span>
            {steps.length > 1 && (
              <Button
                size="icon-sm"
                variant="ghost"
                aria-label={t("terminal.delete")}
                onClick={() => setSteps((l) => l.filter((_, j) => j !== i))}
              >
                <X />
              </Button>
            )}
          </div>
          <Field label={t("terminal.auto.waitType")}>
            <Select value={s.type} onChange={(e) => patch(i, { type: e.target.value as ScriptStep["type"] })}>
              <option value="expect">{t("terminal.auto.expectPrompt")}</option>
              <option value="delay">{t("terminal.auto.timeDelay")}</option>
            </Select>
          </Field>
          <Field label={s.type === "expect" ? t("terminal.auto.regex") : t("terminal.auto.delay")}>
            <Input
              mono
              required
              placeholder={s.type === "expect" ? "[>#]$" : "300"}
              value={s.value}
              onChange={(e) => patch(i, { value: e.target.value })}
              onKeyDown={saveOnEnter}
            />
          </Field>
          <Field label={t("terminal.auto.sendCommand")}>
            <Input
              mono
              placeholder="show running-config"
              value={s.send}
              onChange={(e) => patch(i, { send: e.target.value })}
              onKeyDown={saveOnEnter}
            />
          </Field>
        </div>
      ))}
      <Button size="sm" variant="secondary" onClick={() => setSteps((l) => [...l, newStep()])}>
        <Plus /> {t("terminal.auto.addStep")}
      </Button>
      <div className="flex justify-end gap-2">
        <Button size="sm" variant="ghost" onClick={onDone}>
          {t("terminal.cancel")}
        </Button>
        <Button size="sm" disabled={!name.trim()} onClick={save}>
          {t("terminal.auto.save")}
        </Button>
      </div>
    </div>
  );
}
