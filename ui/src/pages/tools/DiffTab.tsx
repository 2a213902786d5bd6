import { useDeferredValue, useMemo, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Card, EmptyState, Field, Textarea, classNames, useKept } from "../../kit";
import { diffRows } from "../../lib/diffRows";

function DropArea({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  const [over, setOver] = useState(false);
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setOver(false);
    const file = e.dataTransfer.files?.[0];
    if (file) void file.text().then(onChange);
  };
  return (
    <Field label={label}>
      <Textarea
        mono
        rows={12}
        value={value}
        spellCheck={false}
        onChange={(e) => onChange(e.target.value)}
        onDragOver={(e) => {
          e.preventDefault();
          setOver(true);
        }}
        onDragLeave={() => setOver(false)}
        onDrop={onDrop}
        className={classNames(over && "ring-2 ring-primary bg-primary/5")}
      />
    </Field>
  );
}

export function DiffTab() {
  const { t } = useTranslation();
  const [a, setA] = useKept("tools.diff.a", "");
  const [b, setB] = useKept("tools.diff.b", "");
  const [ignoreWs, setIgnoreWs] = useKept("tools.diff.ignoreWs", false);
  const da = useDeferredValue(a);
  const db = useDeferredValue(b);
  const { rows, added, removed } = useMemo(() => diffRows(da, db, { ignoreWhitespace: ignoreWs }), [da, db, ignoreWs]);

  return (
    <div className="flex flex-col gap-4">
      <Card className="grid gap-4 p-5 md:grid-cols-2">
        <DropArea label={t("tools.diff.baseline")} value={a} onChange={setA} />
        <DropArea label={t("tools.diff.compare")} value={b} onChange={setB} />
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={ignoreWs} onChange={(e) => setIgnoreWs(e.target.checked)} />
          {t("tools.diff.ignoreWs")}
        </label>
      </Card>
      <Card className="p-5">
        {!da && !db ? (
          <EmptyState title={t("tools.diff.emptyTitle")} description={t("tools.diff.emptyText")} />
        ) : added + removed === 0 ? (
          <EmptyState title={t("tools.diff.sameTitle")} description={t("tools.diff.sameText")} />
        ) : (
          <>
            <div className="mb-3 flex gap-2">
              <Badge variant="success">+{added}</Badge>
              <Badge variant="destructive">−{removed}</Badge>
            </div>
            <div className="overflow-x-auto font-mono text-xs" data-testid="diff-rows">
              {rows.map((r, i) => (
                <div
                  key={i}
                  className={classNames(
                    "flex gap-3 whitespace-pre px-2",
                    r.kind === "added" && "bg-success/10 text-success",
                    r.kind === "removed" && "bg-destructive/10 text-destructive",
                  )}
                >
                  <span className="w-10 shrink-0 text-right opacity-60">{r.a ?? ""}</span>
                  <span className="w-10 shrink-0 text-right opacity-60">{r.b ?? ""}</span>
                  <span className="w-3 shrink-0">{r.kind === "added" ? "+" : r.kind === "removed" ? "−" : ""}</span>
                  <span>{r.text}</span>
                </div>
              ))}
            </div>
          </>
        )}
      </Card>
    </div>
  );
}
