#!/usr/bin/env bash
# Builds the Debian package: the UI, the program and the capture helper in
# Release with Debian's hardening flags, then CPack. Prints the path of the .deb.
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
rm -f build-package/CMakeCache.txt
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build-package -j "${JOBS:-$(nproc)}" --target vextorin vextorin-capture vx_package_docs
(cd build-package && cpack -G DEB >/dev/null)
ls -1 "$PWD"/build-package/vextorin_*.deb
