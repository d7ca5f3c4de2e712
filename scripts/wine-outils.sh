# Shared by the end-to-end runs of the Windows build under Wine
# (app/tests/programme-sous-wine.sh, tools/zelor-scan/tests/scan-sous-wine.sh):
# sourced, not run. Needs WINEPREFIX, and the state folder of the Wine
# set-up (scripts/wine-tests.sh) beside the prefix.

etat_wine="$(dirname "$WINEPREFIX")/wine-state"
lance_wine="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run.sh"
if [ -z "${DISPLAY:-}" ] && [ -s "$etat_wine/display" ]; then
  DISPLAY=$(cat "$etat_wine/display")
  export DISPLAY
fi

# shellcheck source=outils-fenetres.sh
source "$(dirname "${BASH_SOURCE[0]}")/outils-fenetres.sh"
processus_fini() { ! kill -0 "$1" 2>/dev/null; }

# A Linux path as Wine's drive Z: shows it.
chemin_windows() { printf 'Z:%s' "${1//\//\\}"; }

# The pid file of a simulator of the set-up, by name (e2e, scan, ...).
pid_simulateur() { cat "$etat_wine/sim-$1.pid"; }

# Says what failed, keeps a picture of the screen beside the test's files
# when it can, and ends the run.
echoue() {
  echo "ÉCHEC : $1" >&2
  if [ -n "${travail:-}" ] && command -v xwd >/dev/null; then
    xwd -root -silent >"$travail/ecran-echec.xwd" 2>/dev/null &&
      echo "écran au moment de l'échec : $travail/ecran-echec.xwd" >&2
  fi
  exit 1
}
