#!/usr/bin/env bash
# Builds the Debian package: the UI, the program and the capture helper in
# Release with Debian's hardening flags, then CPack. Prints the path of the .deb.
# The changelog comes from the git history and dates the package
# (SOURCE_DATE_EPOCH), so one commit gives one .deb. PACKAGE_DIR sets the
# build folder (default build-package).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/ui.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# The flags a Debian package build uses (fortify, stack protector, CET, full
# RELRO, immediate binding, PIE); CMake takes them from the environment when it
# first configures the build dir, so the dir is made afresh.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
dir="${PACKAGE_DIR:-build-package}"
rm -f "$dir/CMakeCache.txt" "$dir"/vextorin_*.deb
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target vextorin vextorin-capture vx_package_docs
SOURCE_DATE_EPOCH="$(cat "$dir/packaging/source-date-epoch")"
export SOURCE_DATE_EPOCH
(cd "$dir" && cpack -G DEB >/dev/null)
ls -1 "$(realpath "$dir")"/vextorin_*.deb
