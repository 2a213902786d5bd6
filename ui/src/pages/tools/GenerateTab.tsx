import { useEffect, useMemo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { RefreshCw } from "lucide-react";
import { Badge, Button, Card, CopyButton, Field, Input, Select, classNames, useKept } from "../../kit";
import type { BadgeVariant } from "../../kit/Badge";
import {
  generateHexKey,
  generateMac,
  generatePassphrase,
  generatePassword,
  generateUuidV4,
  passphraseEntropyBits,
  passwordEntropyBits,
  passwordPool,
  passwordStrength,
  type PasswordOptions,
  type Strength,
} from "./lib/generate";
import { PASSPHRASE_WORDS } from "./lib/words";
import { formatNumber } from "../../lib/format";

const STRENGTH_BADGE: Record<Strength, BadgeVariant> = {
  weak: "destructive",
  fair: "warning",
  strong: "info",
  excellent: "success",
};

function attempt(fn: () => string): string {
  try {
    return fn();
  } catch {
    return "";
  }
}

/**
 * A value made by `make` now and again whenever `deps` or the nonce change; kept under the key
 * while the program runs, so the tab shown again shows the same value.
 */
function useGenerated(key: string, make: () => string, deps: unknown[], nonce: number): string {
  const made = JSON.stringify([...deps, nonce]);
  const [kept, setKept] = useKept<{ made: string; value: string } | null>(key, null);
  const fresh = useMemo(() => (kept?.made === made ? null : attempt(make)), [made]);
  useEffect(() => {
    if (fresh !== null) setKept({ made, value: fresh });
  }, [fresh]);
  return kept?.made === made ? kept.value : (fresh ?? "");
}

function GenCard({
  title,
  value,
  badge,
  children,
  testId,
}: {
  title: string;
  value: string;
  badge?: ReactNode;
  children?: ReactNode;
  testId: string;
}) {
  return (
    <Card className="flex flex-col gap-3 p-5">
      <div className="flex items-center gap-2">
        <h2 className="text-sm font-semibold text-text-heading">{title}</h2>
        {badge}
      </div>
      <div className="flex items-start gap-1 rounded-[var(--radius)] bg-surface-container p-3">
        <span className="flex-1 font-mono text-sm break-all" data-testid={testId}>
          {value || "—"}
        </span>
        {value && <CopyButton value={value} />}
      </div>
      {children}
    </Card>
  );
}

function Slider({
  label,
  min,
  max,
  value,
  onChange,
  valueClassName,
}: {
  label: string;
  min: number;
  max: number;
  value: number;
  onChange: (value: number) => void;
  /** Room for the widest value, so the slider does not move. */
  valueClassName: string;
}) {
  return (
    <label className="flex items-center gap-3 text-sm">
      <span className="eyebrow">{label}</span>
      <input
        type="range"
        min={min}
        max={max}
        value={value}
        aria-label={label}
        onChange={(e) => onChange(Number(e.target.value))}
        className="min-w-0 flex-1"
      />
      <span className={classNames("font-mono", valueClassName)}>{value}</span>
    </label>
  );
}

function Toggle({ label, checked, onChange }: { label: string; checked: boolean; onChange: (v: boolean) => void }) {
  return (
    <label className="inline-flex items-center gap-1.5 text-sm">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      {label}
    </label>
  );
}

const SEPARATORS = [
  ["-", "sepHyphen"],
  [".", "sepDot"],
  ["_", "sepUnderscore"],
  [" ", "sepSpace"],
  ["", "sepNone"],
] as const;

const KEY_SIZES = [16, 24, 32, 48, 64];

export function GenerateTab() {
  const { t } = useTranslation();
  const [nonce, setNonce] = useKept("tools.generate.nonce", 0);
  const [pw, setPw] = useKept<PasswordOptions>("tools.generate.password", {
    length: 20,
    upper: true,
    lower: true,
    digits: true,
    symbols: true,
    noLookAlikes: false,
  });
  const [words, setWords] = useKept("tools.generate.words", 4);
  const [sep, setSep] = useKept("tools.generate.separator", "-");
  const [cap, setCap] = useKept("tools.generate.capitalise", true);
  const [ouiPrefix, setOuiPrefix] = useKept("tools.generate.ouiPrefix", "");
  const [keySize, setKeySize] = useKept("tools.generate.keySize", 32);

  const password = useGenerated("tools.generate.passwordValue", () => generatePassword(pw), [pw], nonce);
  const phrase = useGenerated("tools.generate.phraseValue", () => generatePassphrase(words, sep, cap), [words, sep, cap], nonce);
  const mac = useGenerated("tools.generate.macValue", () => JSON.stringify(generateMac(ouiPrefix)), [ouiPrefix], nonce);
  const key = useGenerated("tools.generate.keyValue", () => generateHexKey(keySize), [keySize], nonce);
  const uuid = useGenerated("tools.generate.uuidValue", () => generateUuidV4(), [], nonce);

  const pool = passwordPool(pw).length;
  const bits = passwordEntropyBits(Math.max(1, Math.trunc(pw.length)), pool);
  const strength = passwordStrength(bits);
  const macValue = mac ? (JSON.parse(mac) as { mac: string; fixedOui: boolean }) : null;
  const setPwField = <K extends keyof PasswordOptions>(k: K, v: PasswordOptions[K]) => setPw({ ...pw, [k]: v });

  return (
    <div className="flex flex-col gap-4">
      <div className="flex justify-end">
        <Button variant="outline" onClick={() => setNonce((n) => n + 1)}>
          <RefreshCw aria-hidden="true" />
          {t("tools.gen.regenerate")}
        </Button>
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <GenCard
          title={t("tools.gen.password")}
          value={password}
          testId="gen-password"
          badge={password && <Badge variant={STRENGTH_BADGE[strength]}>{t(`tools.gen.${strength}`)}</Badge>}
        >
          <Slider
            label={t("tools.gen.length")}
            min={6}
            max={64}
            value={pw.length}
            onChange={(n) => setPwField("length", n)}
            valueClassName="w-8"
          />
          <div className="flex flex-wrap gap-3">
            <Toggle label="A–Z" checked={pw.upper} onChange={(v) => setPwField("upper", v)} />
            <Toggle label="a–z" checked={pw.lower} onChange={(v) => setPwField("lower", v)} />
            <Toggle label="0–9" checked={pw.digits} onChange={(v) => setPwField("digits", v)} />
            <Toggle label="!@#" checked={pw.symbols} onChange={(v) => setPwField("symbols", v)} />
            <Toggle label={t("tools.gen.lookAlikes")} checked={pw.noLookAlikes} onChange={(v) => setPwField("noLookAlikes", v)} />
          </div>
          <p className="text-xs text-on-surface-variant">{t("tools.gen.entropy", { bits, poolSize: pool })}</p>
        </GenCard>

        <GenCard title={t("tools.gen.passphrase")} value={phrase} testId="gen-passphrase">
          {/* Side by side while both fit, else one below the other: never over each other. */}
          <div className="flex flex-wrap items-end gap-3">
            <div className="min-w-0 flex-[1_1_12rem]">
              <Slider label={t("tools.gen.words")} min={3} max={8} value={words} onChange={setWords} valueClassName="w-4" />
            </div>
            <Field label={t("tools.gen.separator")} className="min-w-0 flex-[1_1_10rem]">
              <Select value={sep} onChange={(e) => setSep(e.target.value)}>
                {SEPARATORS.map(([v, k]) => (
                  <option key={k} value={v}>
                    {t(`tools.gen.${k}`)}
                    {v.trim() ? ` "${v}"` : ""}
                  </option>
                ))}
              </Select>
            </Field>
          </div>
          <Toggle label={t("tools.gen.capitalize")} checked={cap} onChange={setCap} />
          <p className="text-xs text-on-surface-variant">
            {t("tools.gen.phraseEntropy", {
              size: formatNumber(PASSPHRASE_WORDS.length),
              bits: passphraseEntropyBits(words),
            })}
          </p>
        </GenCard>

        <GenCard
          title={t("tools.gen.mac")}
          value={macValue?.mac ?? ""}
          testId="gen-mac"
          badge={macValue && <Badge variant="secondary">{macValue.fixedOui ? t("tools.gen.fixedOui") : t("tools.gen.localAdmin")}</Badge>}
        >
          <Field label={t("tools.gen.ouiPrefix")}>
            <Input mono value={ouiPrefix} placeholder={t("tools.gen.ouiPlaceholder")} onChange={(e) => setOuiPrefix(e.target.value)} />
          </Field>
        </GenCard>

        <GenCard title={t("tools.gen.hexKey")} value={key} testId="gen-key">
          <Field label={t("tools.gen.size")}>
            <Select value={keySize} onChange={(e) => setKeySize(Number(e.target.value))}>
              {KEY_SIZES.map((n) => (
                <option key={n} value={n}>
                  {t("tools.gen.bytes", { n, bits: n * 8 })}
                </option>
              ))}
            </Select>
          </Field>
        </GenCard>

        <GenCard title={t("tools.gen.uuid")} value={uuid} testId="gen-uuid" />
      </div>
    </div>
  );
}
