#!/usr/bin/env bash
# Builds the package (and its -dbgsym package) twice from an empty build
# folder and compares the two builds byte for byte, the files' modes too; on
# a difference it names the members and files that differ. Not part of the
# test command (two package builds). Both builds use the same folder
# (PACKAGE_DIR, default build-package); the first runs under umask 022, the
# second under umask 077 and with a compiler cache in the way (ccache, where
# installed, as the compiler's launcher through CMake's environment), which
# the package script must not take: what the package holds depends neither
# on the umask nor on whether a cache has objects of another build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PACKAGE_DIR:-build-package}"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
for n in 1 2; do
  rm -rf "$dir"
  env=()
  [ "$n" -eq 1 ] || ! command -v ccache >/dev/null || env=(CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache)
  mask=022; [ "$n" -eq 1 ] || mask=077
  out="$(umask "$mask" && env ${env[@]+"${env[@]}"} PACKAGE_DIR="$dir" bash scripts/package.sh | tail -2)"
  deb="$(head -1 <<<"$out")"; dbgdeb="$(tail -1 <<<"$out")"
  cp -p "$deb" "$t/$n.deb"; cp -p "$dbgdeb" "$t/$n-dbgsym.deb"
done
for f in .deb -dbgsym.deb; do
  m1="$(stat -c %a "$t/1$f")"; m2="$(stat -c %a "$t/2$f")"
  if [ "$m1" != "$m2" ]; then
    echo "FAIL: the package files' modes differ: $m1 under umask 022, $m2 under umask 077 ($f)"
    exit 1
  fi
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
  mkdir -p "$t/x$n"; (cd "$t/x$n" && ar x "../$n.deb" && ar tv "../$n.deb" >"../members$n")
  dpkg-deb -x "$t/$n.deb" "$t/data$n"; dpkg-deb -e "$t/$n.deb" "$t/control$n"
done
for m in debian-binary control.tar.xz control.tar.gz control.tar.zst data.tar.xz data.tar.gz data.tar.zst; do
  [ -e "$t/x1/$m" ] && ! cmp -s "$t/x1/$m" "$t/x2/$m" && echo "member differs: $m"
done
diff "$t/members1" "$t/members2" || true
diff <(dpkg-deb -c "$t/1.deb") <(dpkg-deb -c "$t/2.deb") | head -20 || true
diff -r "$t/data1" "$t/data2" | head -20 || true
diff -r "$t/control1" "$t/control2" | head -20 || true
exit 1
