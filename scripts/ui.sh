#!/usr/bin/env bash
# Installs the UI's node modules (only when the lock file changed) and builds
# ui/dist (only when the UI's sources, lock file or configuration changed, so
# an unchanged UI leaves ui/dist and the programs that embed it as they are).
#   ui.sh [--force]   --force builds even when nothing changed
set -euo pipefail
cd "$(dirname "$0")/../ui"

# The oldest Node.js the UI's build and test tools support: Debian 12's 18.20.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>18||(a===18&&b>=20)?0:1)'; then
  echo "scripts/ui.sh: Node $(node --version) is too old, the UI build needs Node 18.20 or later" >&2
  exit 1
fi

# npm's download cache and logs (some 170 MB after an install) go under
# ~/.cache/vextorin/npm, the folder the README names, not ~/.npm; a cache the
# caller names in npm_config_cache is kept.
if [ -z "${npm_config_cache:-}" ] && [ -n "${XDG_CACHE_HOME:-${HOME:-}}" ]; then
  export npm_config_cache="${XDG_CACHE_HOME:-$HOME/.cache}/vextorin/npm"
fi

stamp=node_modules/.vextorin-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  # Engine and deprecation notices are for the UI's developers, not for a build.
  npm ci --no-audit --no-fund --loglevel=error ||
    { echo "scripts/ui.sh: installing the UI's packages (npm ci) failed" >&2; exit 1; }
  echo "$want" > "$stamp"
fi

# Everything the bundle is made from: the UI's files (sources, public files,
# configuration, lock file), the product version it carries and the installed
# modules (through the lock stamp).
inputs() {
  find . \( -path ./node_modules -o -path ./dist -o -path ./.build -o -path ./e2e \) -prune -o -type f -print0 |
    LC_ALL=C sort -z | xargs -0 sha256sum
  sha256sum ../VERSION "$stamp"
}
built=.build/dist.sha256
have=$(inputs | sha256sum | cut -d' ' -f1)
if [ "${1:-}" != "--force" ] && [ -f dist/index.html ] && [ -f .build/licenses.json ] &&
  [ -f "$built" ] && [ "$(cat "$built")" = "$have" ]; then
  echo "UI unchanged since its last build (ui/dist kept)."
  exit 0
fi
rm -f "$built"
npm run --silent build -- --logLevel warn || { echo "scripts/ui.sh: building the UI (npm run build) failed" >&2; exit 1; }
mkdir -p .build
echo "$have" > "$built"
echo "UI built into ui/dist."
