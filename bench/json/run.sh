#!/usr/bin/env bash
# Time and peak memory of the call JSON reader on generated calls of growing
# size (long arrays, wide objects, deep nesting, repeated keys), read through
# the replay build of its fuzz target. Linear cost shows as time and memory
# growing with the size, not its square.
#   bench/json/run.sh [build dir]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../../build}" && pwd)"
BIN="$BUILD/src/util/vx_fuzz_call_json"
[ -x "$BIN" ] || { echo "build it first: cmake --build $BUILD --target vx_fuzz_call_json"; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" <<'PY'
import json, sys
d = sys.argv[1]
for n in (15000, 150000):
    rows = [{"ip": "10.0.0.%d" % (i % 255), "name": "host-%d" % i, "ports": [22, 80, 443]} for i in range(n)]
    open(f"{d}/array-{n}", "w").write(json.dumps({"cmd": "x", "args": {"rows": rows}}))
for n in (30000, 300000):
    open(f"{d}/object-{n}", "w").write(json.dumps({"cmd": "x", "args": {"k%d" % i: i for i in range(n)}}))
for n in (4000, 40000):
    open(f"{d}/deep-{n}", "w").write("[" * n + "]" * n)
for n in (20000, 200000):
    body = ",".join('"k%d":0,"k%d":1' % (i, i) for i in range(n))
    open(f"{d}/repeats-{n}", "w").write('{"cmd":"x","args":{"a":[{' + body + "}]}}")
PY
printf '%-16s %12s %10s %14s\n' input bytes seconds "peak RSS (MB)"
for f in "$dir"/*; do
  /usr/bin/time -f "%e %M" -o "$dir.t" "$BIN" "$f" >/dev/null
  read -r secs kb <"$dir.t"
  printf '%-16s %12s %10s %14s\n' "$(basename "$f")" "$(stat -c %s "$f")" "$secs" "$((kb / 1024))"
done
rm -f "$dir.t"
