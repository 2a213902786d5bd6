#!/usr/bin/env bash
# Builds the package twice from an empty build folder and compares the two
# .deb files byte for byte; on a difference it names the members and files
# that differ. Not part of the test command (two package builds). Both
# builds use the same folder (PACKAGE_DIR, default build-package), so a
# compiler cache may serve the second its objects: what is compared is the
# link, the staging and the packing.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PACKAGE_DIR:-build-package}"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
for n in 1 2; do
  rm -rf "$dir"
  deb="$(PACKAGE_DIR="$dir" bash scripts/package.sh | tail -1)"
  cp "$deb" "$t/$n.deb"
done
if cmp -s "$t/1.deb" "$t/2.deb"; then
  echo "reproducible: two builds give the same $(basename "$deb") ($(sha256sum <"$t/1.deb" | cut -c1-16))"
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
