import { Power } from "lucide-react";
import { useTranslation } from "react-i18next";
import { errorText } from "../../lib/bridge";
import { Button, Card, EmptyState, ErrorNote, Field, Input, useKept } from "../../kit";
import { onEnter } from "./common";
import { blankToNull } from "./format";
import { wakeOnLan } from "./commands";

export function WakeOnLanTab() {
  const { t } = useTranslation("common");
  const [mac, setMac] = useKept("diagnostics.wol.mac", "");
  const [broadcast, setBroadcast] = useKept("diagnostics.wol.broadcast", "");
  const [sent, setSent] = useKept<{ mac: string; broadcast: string } | null>("diagnostics.wol.sent", null);
  const [error, setError] = useKept<string | null>("diagnostics.wol.error", null);
  const [loading, setLoading] = useKept("diagnostics.wol.busy", false);
  const p = "diagnostics.wol.";

  const send = async () => {
    setError(null);
    setSent(null);
    setLoading(true);
    const via = blankToNull(broadcast);
    try {
      await wakeOnLan({ mac, broadcast: via });
      setSent({ mac, broadcast: via ?? "255.255.255.255" });
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLoading(false);
    }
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
              setSent(null);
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
