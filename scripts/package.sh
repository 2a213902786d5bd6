#!/usr/bin/env bash
# Builds the Debian package: the UI, the program and the capture helper in
# Release with Debian's hardening flags, then CPack; and beside it the
# -dbgsym package with their debug symbols, by build id. Prints the path of
# the .deb, then of the -dbgsym .deb. Built on Debian 12 it is the one .deb
# for Debian 12 and 13; built elsewhere its version and file name end in the
# system it is for ("+deb13"). The version (packaging/version.py) and
# the changelog come from VERSION and the git history and date the package
# (SOURCE_DATE_EPOCH), so one commit gives one .deb. It builds without a
# compiler cache: an object the cache brings from another build carries
# that build's debug paths, and so other build ids. Nor does it take
# precompiled headers: gcc lays them out as memory falls, and the debug
# information of what includes them varies from one build to the next.
# One umask or another gives the same bytes: the modes of what is archived
# are set, not taken from the umask. A shallow clone is refused (it cannot
# tell how far it is from its release). PACKAGE_DIR sets the build folder (default
# build-package).
set -euo pipefail
cd "$(dirname "$0")/.."
# Git is asked with this checkout named safe: root packaging a user's clone
# gets the user's answer.
if [ -e .git ] && command -v git >/dev/null; then
  shallow="$(git -c safe.directory="$(pwd -P)" rev-parse --is-shallow-repository 2>&1)" ||
    { echo "package.sh: git cannot read this checkout, so this package cannot tell its version: $shallow" >&2; exit 1; }
  if [ "$shallow" = true ]; then
    echo "package.sh: this checkout is a shallow clone (git clone --depth), which cannot tell how far this package is from its" \
      "release. Fetch the whole history first: git fetch --unshallow" >&2
    exit 1
  fi
fi
bash scripts/deps.sh
bash scripts/ui.sh
# The flags a Debian package build uses (fortify, stack protector, CET, full
# RELRO, immediate binding, PIE); CMake takes them from the environment when it
# first configures the build dir, so the dir is made afresh.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1  # also where the compiler is ccache's link on PATH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
dir="${PACKAGE_DIR:-build-package}"
rm -f "$dir/CMakeCache.txt" "$dir"/vextorin_*.deb "$dir"/vextorin-dbgsym_*.deb
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_PCH=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target vextorin vextorin-capture vx_package_docs
SOURCE_DATE_EPOCH="$(cat "$dir/packaging/source-date-epoch")"
export SOURCE_DATE_EPOCH
# CPack writes the members of the .deb's ar archive as files and archives
# them with the modes the umask gave them.
(cd "$dir" && umask 022 && cpack -G DEB >/dev/null)
deb="$(ls -1 "$(realpath "$dir")"/vextorin_*.deb)"

# The -dbgsym package as Debian makes it: the staging step's debug tree,
# depending on exactly this build.
control() { dpkg-deb -f "$deb" "$1"; }
dbg="$dir/dbgsym"
mkdir -p "$dbg/DEBIAN" "$dbg/usr/share/doc"
ln -sfn vextorin "$dbg/usr/share/doc/vextorin-dbgsym"
size="$(du -sk --exclude=DEBIAN "$dbg" | cut -f1)"
cat >"$dbg/DEBIAN/control" <<END
Package: vextorin-dbgsym
Source: vextorin
Version: $(control Version)
Auto-Built-Package: debug-symbols
Architecture: $(control Architecture)
Maintainer: $(control Maintainer)
Installed-Size: $size
Depends: vextorin (= $(control Version))
Section: debug
Priority: optional
Description: debug symbols for vextorin
Build-Ids: $(cat "$dbg.build-ids")
END
(cd "$dbg" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$dbg/DEBIAN/md5sums"
find "$dbg" -type d -exec chmod 0755 {} +
chmod 0644 "$dbg/DEBIAN/control" "$dbg/DEBIAN/md5sums"
find "$dbg" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dbgdeb="$(realpath "$dir")/vextorin-dbgsym_$(control Version)_$(control Architecture).deb"
dpkg-deb --root-owner-group -Zxz --build "$dbg" "$dbgdeb" >/dev/null
chmod 0644 "$deb" "$dbgdeb"
echo "$deb"
echo "$dbgdeb"
