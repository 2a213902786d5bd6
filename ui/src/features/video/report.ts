import { issueAdvice, reportIssues, verdict } from "./grading";
import type { CheckStatus, VideoCheckItem, VideoCheckReport } from "./types";
import { formatDateTime } from "../../lib/format";

export const PRODUCT_URL = "https://www.vextorin.app";

const MARK: Record<CheckStatus, string> = { good: "✅", warn: "⚠️", bad: "❌", skip: "➖" };

const cell = (text: string) => text.replace(/[\r\n]+/g, " ").replace(/\|/g, "\\|");

function generated(at: number): string {
  try {
    return formatDateTime(at, { dateStyle: "medium", timeStyle: "short" });
  } catch {
    return new Date(at).toISOString();
  }
}

function table(title: string, checks: readonly VideoCheckItem[]): string[] {
  return [
    `## ${title}`,
    "| Check | Result |",
    "| --- | --- |",
    ...checks.map((c) => `| ${MARK[c.status]} ${cell(c.label)} | ${cell(c.detail ? `${c.value} — ${c.detail}` : c.value)} |`),
  ];
}

export function videoReportMarkdown(r: VideoCheckReport): string {
  const issues = reportIssues(r.device, r.network, r.platforms);
  const blocks: string[][] = [
    [
      "# Vextorin — Video Check",
      "",
      `_Generated ${generated(r.generatedAt)}_`,
      "",
      `**Readiness:** ${r.score}/100 — ${verdict(r.score).text}`,
    ],
  ];
  if (issues.length) {
    blocks.push([`**Things to check (${issues.length}):**`, ...issues.map((i) => `- ${MARK[i.status]} ${i.label}: ${i.value}`)]);
  }
  blocks.push(table("Device", r.device));
  blocks.push(table("Network", r.network));
  blocks.push([
    "## Conferencing platforms",
    "| Platform | Result |",
    "| --- | --- |",
    ...r.platforms.map((p) => `| ${MARK[p.status]} ${cell(p.label)} | ${p.reachable}/${p.total} reachable |`),
  ]);
  const advice = issueAdvice(issues).filter((a) => a.advice);
  if (advice.length) {
    blocks.push(["## Recommended fixes", ...advice.map((a) => `- **${a.issue.label}:** ${a.advice!.advice}`)]);
  }
  blocks.push([`_Report by Vextorin — ${PRODUCT_URL}_`]);
  return blocks.map((b) => b.join("\n")).join("\n\n");
}

/** vextorin-video-2025-03-04-09-07.md (UTC). */
export function videoReportFileName(at: Date = new Date()): string {
  const p = (n: number) => String(n).padStart(2, "0");
  const stamp = `${at.getUTCFullYear()}-${p(at.getUTCMonth() + 1)}-${p(at.getUTCDate())}-${p(at.getUTCHours())}-${p(at.getUTCMinutes())}`;
  return `vextorin-video-${stamp}.md`;
}
