import { Power } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, Card, EmptyState, ErrorNote, Field, Input, useKept, useRun } from "../../kit";
import { onEnter, refuse } from "./common";
import { blankToNull } from "./format";
import { wakeOnLan } from "./commands";
import { useFailureText } from "../../i18n/failure";

export function WakeOnLanTab() {
  const { t } = useTranslation("common");
  const [mac, setMac] = useKept("diagnostics.wol.mac", "");
  const [broadcast, setBroadcast] = useKept("diagnostics.wol.broadcast", "");
  const {
    result: sent,
    failure,
    busy: loading,
    run,
    clear,
  } = useRun<{ mac: string; broadcast: string }>("diagnostics.wol", { fresh: true });
  const error = useFailureText(failure);
  const p = "diagnostics.wol.";

  const send = () => {
    if (!mac.trim()) return run(() => refuse("Enter a 12-digit MAC address (e.g. 00:1A:2B:3C:4D:5E)"));
    const via = blankToNull(broadcast);
    return run(async () => {
      await wakeOnLan({ mac, broadcast: via });
      return { mac, broadcast: via ?? "255.255.255.255" };
    });
  };

  return (
    <div className="flex flex-col gap-4">
      <Card className="grid items-start gap-4 p-5 md:grid-cols-[1fr_1fr_auto]">
        <Field label={t(`${p}macLabel`)} hint={t(`${p}macHint`)}>
          <Input
            mono
            placeholder="00:1A:2B:3C:4D:5E"
            value={mac}
            onChange={(e) => {
              setMac(e.target.value);
              if (sent) clear();
            }}
            onKeyDown={onEnter(send)}
          />
        </Field>
        <Field label={t(`${p}broadcastLabel`)} hint={t(`${p}broadcastHint`)}>
          <Input
            mono
            placeholder="255.255.255.255"
            value={broadcast}
            onChange={(e) => setBroadcast(e.target.value)}
            onKeyDown={onEnter(send)}
          />
        </Field>
        <Button className="md:mt-6" loading={loading} onClick={() => void send()}>
          {t(`${p}sendButton`)}
        </Button>
      </Card>
      {error && <ErrorNote message={error} />}
      {sent && (
        <Card role="status" className="border-l-2 border-success/60 bg-success/5 p-4 text-sm text-success">
          {t(`${p}sentMessage`, { mac: sent.mac, broadcast: sent.broadcast })}
        </Card>
      )}
      {!sent && !error && (
        <Card>
          <EmptyState icon={Power} title={t(`${p}idleTitle`)} description={t(`${p}idleDescription`)} />
        </Card>
      )}
    </div>
  );
}
