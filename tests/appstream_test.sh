#!/usr/bin/env bash
# The AppStream metadata as the package installs it, validated pedantically:
# no issue at all, and the developer named in the current form (an id and a
# name). Debian 12's AppStream (0.16) predates that element and notes it as
# unknown; that note alone is let pass there.
#   appstream_test.sh <source dir>
set -uo pipefail
src="$1"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (bash scripts/deps.sh --tests installs it)"
f="$t/ai.gorvel.xuqa.metainfo.xml"
sed -e 's/@VX_BUILD_VERSION@/1.2.3+git20261216.4.abcdef0/' -e 's/@VX_RELEASE_DATE@/2026-12-16/' \
  "$src/src/shell/ai.gorvel.xuqa.metainfo.xml" >"$f"
out="$(appstreamcli validate --no-net --pedantic "$f" 2>&1)" || fail "validation failed: $out"
issues="$(grep -E '^[EWIP]: ' <<<"$out")"
version="$(appstreamcli --version | grep -oE '[0-9]+\.[0-9.]+' | head -1)"
if dpkg --compare-versions "$version" lt 1.0; then
  issues="$(grep -vE ': unknown-tag developer$' <<<"$issues")"
fi
[ -z "$issues" ] || fail "AppStream $version notes:
$issues"
python3 - "$f" <<'PY' || fail "the developer is not named as <developer id=...><name>...</name></developer>"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
dev = root.find("developer")
ok = dev is not None and dev.get("id") and (dev.findtext("name") or "").strip() and root.find("developer_name") is None
sys.exit(0 if ok else 1)
PY
echo "AppStream metadata ok (AppStream $version)"
