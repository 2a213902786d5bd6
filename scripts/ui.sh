#!/usr/bin/env bash
# Installs the UI's node modules (only when the lock file changed) and builds ui/dist.
set -euo pipefail
cd "$(dirname "$0")/../ui"

stamp=node_modules/.vextorin-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  npm ci --no-audit --no-fund
  echo "$want" > "$stamp"
fi
npm run build
