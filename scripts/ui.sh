#!/usr/bin/env bash
# Installs the UI's node modules (only when the lock file changed) and builds ui/dist.
set -euo pipefail
cd "$(dirname "$0")/../ui"

# Vite 7 needs Node 20.19 or later (Debian 12's own nodejs is 18).
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "scripts/ui.sh: Node $(node --version) is too old, the UI build needs Node 20.19 or later" >&2
  exit 1
fi

stamp=node_modules/.vextorin-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  npm ci --no-audit --no-fund
  echo "$want" > "$stamp"
fi
npm run build
