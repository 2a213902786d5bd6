#!/usr/bin/env bash
# Builds the package (and its -dbgsym package) twice from an empty build
# folder and compares the two builds byte for byte; on a difference it names
# the members and files that differ. Not part of the test command (two
# package builds). Both builds use the same folder (PACKAGE_DIR, default
# build-package); the second runs with a compiler cache in the way (ccache,
# where installed, as the compiler's launcher through CMake's environment),
# which the package script must not take: what the package holds does not
# depend on whether a cache has objects of another build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PACKAGE_DIR:-build-package}"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
for n in 1 2; do
  rm -rf "$dir"
  env=()
  [ "$n" -eq 1 ] || ! command -v ccache >/dev/null || env=(CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache)
  out="$(env "${env[@]}" PACKAGE_DIR="$dir" bash scripts/package.sh | tail -2)"
  deb="$(head -1 <<<"$out")"; dbgdeb="$(tail -1 <<<"$out")"
  cp "$deb" "$t/$n.deb"; cp "$dbgdeb" "$t/$n-dbgsym.deb"
done
if ! cmp -s "$t/1-dbgsym.deb" "$t/2-dbgsym.deb"; then
  echo "FAIL: the two builds' debug symbols differ"
  diff <(dpkg-deb -f "$t/1-dbgsym.deb" Build-Ids) <(dpkg-deb -f "$t/2-dbgsym.deb" Build-Ids) || true
fi
if cmp -s "$t/1.deb" "$t/2.deb" && cmp -s "$t/1-dbgsym.deb" "$t/2-dbgsym.deb"; then
  echo "reproducible: two builds give the same $(basename "$deb") ($(sha256sum <"$t/1.deb" | cut -c1-16))" \
    "and $(basename "$dbgdeb")"
  exit 0
fi
echo "FAIL: two builds of one commit differ"
for n in 1 2; do
  mkdir -p "$t/x$n"; (cd "$t/x$n" && ar x "../$n.deb")
  dpkg-deb -x "$t/$n.deb" "$t/data$n"; dpkg-deb -e "$t/$n.deb" "$t/control$n"
done
for m in debian-binary control.tar.xz control.tar.gz control.tar.zst data.tar.xz data.tar.gz data.tar.zst; do
  [ -e "$t/x1/$m" ] && ! cmp -s "$t/x1/$m" "$t/x2/$m" && echo "member differs: $m"
done
diff <(dpkg-deb -c "$t/1.deb") <(dpkg-deb -c "$t/2.deb") | head -20 || true
diff -r "$t/data1" "$t/data2" | head -20 || true
diff -r "$t/control1" "$t/control2" | head -20 || true
exit 1
