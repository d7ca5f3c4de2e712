#!/usr/bin/env bash
# Installs what is missing, builds every preset once and runs the whole test
# suite: the default build in full, the AddressSanitizer + UBSan build on
# everything, the ThreadSanitizer build on the threaded serial layer, and the
# Windows cross build of the whole program, its tests under Wine. The Windows
# build needs Qt for Windows, built once from Debian's source into a cache
# outside the work tree (scripts/build-qt-windows.sh: about 25 minutes on 2
# cores the first time).
# Every run happens inside a private D-Bus session bus.
#   ./test.sh            all four presets
#   ./test.sh default    one preset only (default, asan, tsan or windows)
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan windows)
jobs=$(nproc)
status=0
for preset in "${presets[@]}"; do
  echo "=== preset ${preset} ==="
  if [ "$preset" = windows ]; then
    ZELOR_QT_WINDOWS=$(scripts/build-qt-windows.sh)
    export ZELOR_QT_WINDOWS
    # The Wine tests reach the simulator of the Linux build.
    [ -x build/default/tools/zelor-sim/zelor-sim ] ||
      { cmake --preset default >/dev/null && cmake --build --preset default --target zelor-sim -j "$jobs"; }
  fi
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  dbus-run-session -- ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
