import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Card, CopyButton, Field, Segmented, Select, Textarea, useKept } from "../../kit";
import { ENCODINGS, transform, type EncodingId } from "./lib/encode";
import { md5Hex } from "./lib/md5";

const SHA = [
  ["SHA-1", "SHA-1"],
  ["SHA-256", "SHA-256"],
  ["SHA-512", "SHA-512"],
] as const;

async function shaHex(algo: string, text: string): Promise<string> {
  const digest = await crypto.subtle.digest(algo, new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** SHA digests of `text`; a result for an older input is dropped. */
function useShaDigests(text: string): Record<string, string> {
  const [done, setDone] = useState<{ for: string; values: Record<string, string> }>({ for: "", values: {} });
  useEffect(() => {
    if (!text) return;
    let live = true;
    Promise.all(SHA.map(([, algo]) => shaHex(algo, text)))
      .then((hexes) => {
        if (live) setDone({ for: text, values: Object.fromEntries(SHA.map(([name], i) => [name, hexes[i]])) });
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [text]);
  return done.for === text ? done.values : {};
}

export function EncodeTab() {
  const { t } = useTranslation();
  const [input, setInput] = useKept("tools.encode.input", "");
  const [mode, setMode] = useKept<"encode" | "decode">("tools.encode.mode", "encode");
  const [encoding, setEncoding] = useKept<EncodingId>("tools.encode.encoding", "base64");
  const result = useMemo(() => transform(input, encoding, mode), [input, encoding, mode]);
  const md5 = useMemo(() => (input ? md5Hex(input) : ""), [input]);
  const sha = useShaDigests(input);

  return (
    <div className="grid gap-4 md:grid-cols-2">
      <Card className="flex flex-col gap-3 p-5">
        <div className="flex flex-wrap items-end gap-3">
          <Segmented
            value={mode}
            options={(["encode", "decode"] as const).map((m) => ({ value: m, label: t(`tools.encode.${m}`) }))}
            onChange={setMode}
          />
          <Field label={t("tools.encode.encoding")} className="min-w-40">
            <Select value={encoding} onChange={(e) => setEncoding(e.target.value as EncodingId)}>
              {ENCODINGS.map((e) => (
                <option key={e.id} value={e.id}>
                  {e.id === "html" ? t("tools.encode.html") : e.label}
                </option>
              ))}
            </Select>
          </Field>
        </div>
        <Field label={t("tools.encode.input")}>
          <Textarea mono rows={6} value={input} onChange={(e) => setInput(e.target.value)} spellCheck={false} />
        </Field>
        <div className="flex flex-col gap-1.5">
          <span className="eyebrow">{t("tools.encode.output")}</span>
          {result.error ? (
            <p role="alert" className="text-sm text-destructive">
              {t(`tools.encode.errors.${result.error}`)}
            </p>
          ) : (
            <div className="flex items-start gap-1">
              <pre
                data-testid="encode-output"
                className="min-h-20 flex-1 rounded-[var(--radius)] bg-surface-container p-3 font-mono text-[13px] break-all whitespace-pre-wrap"
              >
                {result.output || <span className="text-muted-foreground">{t("tools.encode.placeholder")}</span>}
              </pre>
              {result.output && <CopyButton value={result.output} />}
            </div>
          )}
        </div>
      </Card>
      <Card className="flex flex-col gap-3 p-5">
        <span className="eyebrow">{t("tools.encode.hashes")}</span>
        {!input ? (
          <p className="text-sm text-on-surface-variant">{t("tools.encode.hashPrompt")}</p>
        ) : (
          <dl className="flex flex-col gap-3">
            {[["MD5", md5] as const, ...SHA.map(([name]) => [name, sha[name]] as const)].map(([name, value]) => (
              <div key={name} className="flex flex-col gap-1">
                <dt className="eyebrow">{name}</dt>
                <dd className="flex items-start gap-1 font-mono text-xs break-all" data-testid={`hash-${name}`}>
                  <span className="flex-1">{value ?? t("tools.encode.computing")}</span>
                  {value && <CopyButton value={value} />}
                </dd>
              </div>
            ))}
          </dl>
        )}
      </Card>
    </div>
  );
}
