#!/usr/bin/env bash
# Runs one Windows program of the cross build under Wine, in the prefix that
# WINEPREFIX names (the build folder's, set by the tests). Debian's wine64
# package puts its loader under /usr/lib/wine; a `wine64` on PATH wins.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs: the tests use neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Folders of the DLLs a Qt program loads (colon-separated Linux paths), as
# Windows paths on Wine's drive Z:.
if [ -n "${ZELOR_WINE_DLLS:-}" ]; then
  IFS=: read -r -a dossiers <<<"$ZELOR_WINE_DLLS"
  chemin=""
  for d in "${dossiers[@]}"; do chemin+="${chemin:+;}Z:${d//\//\\}"; done
  export WINEPATH="$chemin${WINEPATH:+;$WINEPATH}"
fi
# The display the test set-up started for the prefix (scripts/wine-tests.sh).
etat="$(dirname "$WINEPREFIX")/wine-state"
if [ -z "${DISPLAY:-}" ] && [ -s "$etat/display" ]; then
  DISPLAY=$(cat "$etat/display")
  export DISPLAY
fi
if [ -z "${DISPLAY:-}" ] && [ -n "${ZELOR_WINE_DLLS:-}" ]; then
  echo "wine-run.sh: no X display for Wine (DISPLAY unset and no display started by the" \
       "test set-up in $etat): a Windows program with windows cannot run" >&2
  exit 1
fi
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
exec "$wine" "$@"
