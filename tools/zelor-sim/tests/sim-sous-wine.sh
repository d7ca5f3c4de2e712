#!/usr/bin/env bash
# zelor-sim.exe under Wine serving the instrument on a COM port, as a lab
# uses it with a null-modem pair: the port is one end of two pseudo-terminals
# linked by socat, the Linux zelor-scan drives the other end. The same
# session (identify, baseline, a short scan) against the Linux simulator
# gives the same answers, the same files and the same statistics. The
# Windows simulator is stopped once by Ctrl+C and once by its idle limit,
# and exits cleanly both times; without a usable port it says why.
#
#   sim-sous-wine.sh ZELOR_SIM_EXE SOURCE_DIR COM
#
# Run by CTest in the Wine set-up's fixture (scripts/wine-tests.sh); COM is a
# number that no other test maps. ZELOR_LINUX_BUILD names the Linux build
# with zelor-scan and zelor-sim (build/default by default).
set -Eeuo pipefail
sim_exe=$1
source_dir=$(cd "$2" && pwd)
com=$3
# shellcheck source=../../../scripts/wine-outils.sh
source "$source_dir/scripts/wine-outils.sh"

# Time limits, in seconds.
readonly AttenteDemarrage=60
readonly AttenteArret=30
# The Windows simulator of the scan ends by itself after this long without
# a command.
readonly Inactivite=2
# A simulator left behind by a killed run ends by itself after this.
readonly InactiviteSecours=600

linux=${ZELOR_LINUX_BUILD:-$source_dir/build/default}
scan_linux=$linux/app/zelor-scan
sim_linux=$linux/tools/zelor-sim/zelor-sim
if [ ! -x "$scan_linux" ] || [ ! -x "$sim_linux" ]; then
  (cd "$source_dir" && cmake --preset default >/dev/null && cmake --build --preset default --target zelor-scan zelor-sim)
fi
command -v socat >/dev/null || echoue "socat n'est pas installé (scripts/install-deps.sh)"

travail=$(mktemp -d /tmp/zelor-sim-wine-XXXXXX)
pids=()
lien_com="$WINEPREFIX/dosdevices/com$com"
arrete() {
  set +e
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -f "$lien_com"
  "$lance_wine" reg delete 'HKLM\Software\Wine\Ports' /v "COM$com" /f >/dev/null 2>&1
  return 0
}
trap arrete EXIT
echo "dossier de travail : $travail"
ms() { echo $(($(date +%s%N) / 1000000)); }
debut=$(ms)

# Without a port, or with one that does not exist, it says so and ends.
code=0
"$lance_wine" "$sim_exe" --fast </dev/null >"$travail/sans-port.out" 2>&1 || code=$?
[ "$code" -eq 2 ] && grep -q -- "--port" "$travail/sans-port.out" ||
  echoue "sans --port : code $code ($(cat "$travail/sans-port.out"))"
code=0
"$lance_wine" "$sim_exe" --port COM99 --fast </dev/null >"$travail/port-absent.out" 2>&1 || code=$?
[ "$code" -eq 1 ] && grep -q "COM99" "$travail/port-absent.out" ||
  echoue "--port COM99 : code $code ($(cat "$travail/port-absent.out"))"

# The null-modem pair. Each end is also held open by a process of ours that
# never reads: without it socat ends when a program closes its end.
socat -d -d "pty,raw,echo=0,link=$travail/ligne-sim" "pty,raw,echo=0,link=$travail/ligne-scan" \
  2>"$travail/socat.log" &
pids+=($!)
attends "$AttenteDemarrage" test -e "$travail/ligne-scan" || echoue "socat ne crée pas la paire ($(cat "$travail/socat.log"))"
(exec 3<>"$travail/ligne-sim" 4<>"$travail/ligne-scan"; exec sleep "$InactiviteSecours") &
pids+=($!)
fin_sim=$(readlink -f "$travail/ligne-sim")
fin_scan=$(readlink -f "$travail/ligne-scan")

# COM is the simulator's end: the registry for Wine's own bookkeeping, the
# device link for the Wine server already running.
"$lance_wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$com" /t REG_SZ /d "$fin_sim" /f >/dev/null
ln -sfn "$fin_sim" "$lien_com"

# zelor-scan finds COMn through the device map of the Linux build.
scan() {  # name of the run, command, options...
  local nom=$1 commande=$2
  shift 2
  ZELOR_COMPORTS_FILE="$travail/$nom.comports" "$scan_linux" "$commande" --ini "$travail/$nom.INI" --port "COM$com" "$@"
}

sim_windows() {  # log, options...
  local journal=$1
  shift
  (exec "$lance_wine" "$sim_exe" --port "COM$com" --fast --noise 0 --log "$(chemin_windows "$journal")" "$@" \
    </dev/null >"$journal.out" 2>&1) &
  pid_sim=$!
  pids+=("$pid_sim")
  attends "$AttenteDemarrage" grep -q "^COM$com" "$journal.out" ||
    echoue "zelor-sim.exe ne sert pas COM$com ($(cat "$journal.out" "$journal" 2>/dev/null))"
}

sim_linux() {  # log, options...
  local journal=$1
  shift
  ZELOR_COMPORTS_FILE="$travail/linux.comports" "$sim_linux" --com "$com" --fast --noise 0 --log "$journal" \
    --device-file "$journal.dev" --exit-when-idle "$InactiviteSecours" "$@" </dev/null >/dev/null 2>&1 &
  pid_sim=$!
  pids+=("$pid_sim")
  attends "$AttenteDemarrage" test -s "$journal.dev" || echoue "le simulateur Linux ne démarre pas ($(cat "$journal"))"
}

arrete_sim() {  # how (INT or idle), what for
  [ "$1" = INT ] && kill -INT "$pid_sim"
  attends "$AttenteArret" processus_fini "$pid_sim" || echoue "$2 : le simulateur ne s'arrête pas"
  local code=0
  wait "$pid_sim" || code=$?
  [ "$code" -eq 0 ] || echoue "$2 : code de sortie $code au lieu de 0"
}

statistiques() { grep '^bytes_in ' "$1" | tail -n 1; }

# The session: identify and baseline with the blank in, then the scan with
# the sample, each against a simulator of its own.
session() {  # name, start function
  local nom=$1 demarre=$2
  echo "COM$com=$fin_scan" >"$travail/$nom.comports"
  "$demarre" "$travail/$nom-blanc.log" --cuvette blank
  scan "$nom" identify --json >"$travail/$nom-identify.json" || echoue "$nom : identify"
  scan "$nom" blanc -q --from 500 --to 600 || echoue "$nom : blanc"
  arrete_sim INT "$nom, après le blanc"
  "$demarre" "$travail/$nom-spectre.log" --cuvette sample --exit-when-idle "$Inactivite"
  local t0
  t0=$(ms)
  scan "$nom" spectre -q --from 500 --to 600 -o "$travail/$nom.csv" || echoue "$nom : spectre"
  echo "$nom : spectre en $(($(ms) - t0)) ms"
  if [ "$nom" = windows ]; then
    arrete_sim idle "$nom, après le spectre"
    grep -qx IDLE "$travail/$nom-spectre.log" || echoue "$nom : pas d'arrêt sur inactivité ($(tail -n 3 "$travail/$nom-spectre.log"))"
  else
    arrete_sim INT "$nom, après le spectre"
  fi
}

session windows sim_windows
session linux sim_linux

# Same answers, files and traffic on both systems.
cmp "$travail/windows-identify.json" "$travail/linux-identify.json" ||
  echoue "identify diffère : $(cat "$travail/windows-identify.json") / $(cat "$travail/linux-identify.json")"
cmp "$travail/windows.INI" "$travail/linux.INI" || echoue "la ligne de base diffère ($travail/*.INI)"
sans_date() { grep -v 'DATE=\|TIME=' "$1"; }
diff <(sans_date "$travail/windows.csv") <(sans_date "$travail/linux.csv") >"$travail/csv.diff" ||
  echoue "le spectre diffère ($travail/csv.diff)"
points=$(grep -c '^[0-9]' "$travail/windows.csv" || true)
[ "$points" -gt 0 ] || echoue "spectre sans points ($travail/windows.csv)"
for etape in blanc spectre; do
  w=$(statistiques "$travail/windows-$etape.log")
  l=$(statistiques "$travail/linux-$etape.log")
  [ -n "$w" ] || echoue "zelor-sim.exe n'écrit pas ses statistiques ($etape)"
  [ "$w" = "$l" ] || echoue "statistiques du $etape : « $w » sous Wine, « $l » sous Linux"
  echo "$etape : $w"
done
echo "zelor-sim.exe sous Wine : $points lignes de spectre identiques, en $(($(ms) - debut)) ms en tout"
