#!/usr/bin/env bash
# zelor-scan.exe under Wine against the simulated instrument on a COM port:
# identify, baseline, a scan and a kinetics run to JCAMP-DX read back by the
# independent reader, then Ctrl+C in the middle of a scan keeps the points measured so far
# (exit code 5), as on Linux.
#
#   scan-sous-wine.sh ZELOR_SCAN_EXE SOURCE_DIR COM
#
# Run by CTest in the Wine set-up's fixture (scripts/wine-tests.sh), which
# starts the simulator "scan" on COM.
set -Eeuo pipefail
scan_exe=$1
source_dir=$(cd "$2" && pwd)
com=$3
# shellcheck source=../../../scripts/wine-outils.sh
source "$source_dir/scripts/wine-outils.sh"

# Time limits, in seconds.
readonly AttenteMesure=240
readonly AttenteProgression=60
# Exit codes of zelor-scan (tools/zelor-scan/CodesSortie.h).
readonly CodeArrete=5

travail=$(mktemp -d /tmp/zelor-scan-wine-XXXXXX)
pids=()
arrete() {
  set +e
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  return 0
}
trap arrete EXIT
echo "dossier de travail : $travail"
cp "$scan_exe" "$travail/zelor-scan.exe"
ini=$(chemin_windows "$travail/zelor.INI")

scan() {  # command, options...
  local commande=$1
  shift
  "$lance_wine" "$travail/zelor-scan.exe" "$commande" --ini "$ini" --port "COM$com" "$@"
}

scan identify --json >"$travail/identify.json" || echoue "identify"
grep -q '"ZELOR 1000"' "$travail/identify.json" || echoue "identify : $(cat "$travail/identify.json")"

scan blanc -q --from 350 --to 750 || echoue "blanc"
grep -q "BlancDebut=350" "$travail/zelor.INI" || echoue "ligne de base non écrite dans $travail/zelor.INI"

kill -USR1 "$(pid_simulateur scan)"  # the sample in the cuvette
sleep 0.5
scan spectre -q --from 350 --to 750 --comment "Essai sous Wine" -o "$(chemin_windows "$travail/spectre.jdx")" ||
  echoue "spectre"
[ -s "$travail/spectre.jdx" ] || echoue "pas de spectre.jdx"

# The independent JCAMP-DX reader of the Linux tests reads the file.
lecteur=$source_dir/export/tests/jcampconverter/lire-jcamp.mjs
node "$lecteur" "$source_dir/build/npm-jcamp" "$travail/spectre.jdx" >"$travail/lu.json" ||
  echoue "le lecteur indépendant refuse spectre.jdx"
points=$(node -e 'const d = JSON.parse(require("fs").readFileSync(process.argv[1])); console.log(d.x.length)' \
  "$travail/lu.json" 2>/dev/null || echo 0)
[ "$points" -eq 401 ] || echoue "le lecteur indépendant lit $points points au lieu de 401 ($(head -c 300 "$travail/lu.json"))"

# A short kinetics run over the sample, its JCAMP-DX file read by the same reader.
scan cinetique --json --lambda 420 --intervalle 0.5 --nombre 5 -o "$(chemin_windows "$travail/cinetique.jdx")" \
  >"$travail/cinetique.json" || echoue "cinetique : $(cat "$travail/cinetique.json")"
grep -q '"nombre":5' "$travail/cinetique.json" || echoue "cinetique : $(cat "$travail/cinetique.json")"
node "$lecteur" "$source_dir/build/npm-jcamp" "$travail/cinetique.jdx" >"$travail/cinetique-lu.json" ||
  echoue "le lecteur indépendant refuse cinetique.jdx"
lectures=$(node -e 'const d = JSON.parse(require("fs").readFileSync(process.argv[1])); console.log(d.x.length)' \
  "$travail/cinetique-lu.json" 2>/dev/null || echo 0)
[ "$lectures" -eq 5 ] || echoue "le lecteur indépendant lit $lectures lectures au lieu de 5"

# Ctrl+C in the middle of a scan: the points so far are written beside the
# file asked for, code 5.
# The signal goes to the Wine process itself (exec), which turns it into
# the console's Ctrl+C.
(exec "$lance_wine" "$travail/zelor-scan.exe" spectre --ini "$ini" --port "COM$com" --from 350 --to 750 \
  -o "$(chemin_windows "$travail/arrete.csv")" >"$travail/arret.out" 2>&1) &
pid=$!
pids+=("$pid")
attends "$AttenteProgression" grep -q "Spectre : " "$travail/arret.out" || echoue "pas de progression ($(cat "$travail/arret.out"))"
kill -INT "$pid"
attends "$AttenteMesure" processus_fini "$pid" || echoue "Ctrl+C n'arrête pas le balayage"
code=0
wait "$pid" || code=$?
[ "$code" -eq "$CodeArrete" ] || echoue "code de sortie $code au lieu de $CodeArrete ($(cat "$travail/arret.out"))"
[ -s "$travail/arrete-partiel.csv" ] || echoue "les points mesurés avant Ctrl+C ne sont pas écrits"
[ ! -e "$travail/arrete.csv" ] || echoue "un spectre arrêté est écrit sous le nom demandé"
kill -USR1 "$(pid_simulateur scan)"  # back to the blank
echo "zelor-scan sous Wine : tout est bon"
