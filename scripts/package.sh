#!/usr/bin/env bash
# Builds the Debian package: the UI, the program and the capture helper in
# Release, then CPack. Prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/ui.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build-package -j "$(nproc)" --target vextorin vextorin-capture
(cd build-package && cpack -G DEB >/dev/null)
ls -1 "$PWD"/build-package/vextorin_*.deb
