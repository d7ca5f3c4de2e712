#!/usr/bin/env bash
# The Windows program under Wine, used as a user would: it starts from a
# folder with a space in its name, identifies the simulated instrument on its
# COM port, records a baseline, scans, and "Vers Mesurial" starts the Windows
# stand-in for Mesurial through the registry, which receives "CLIP|LOAD" then
# "CLIP|ADD" over DDE with the clipboard's bytes equal to what the Linux
# build exports for the same scan (but the program's path and the date). The
# stand-in's own commands reach the program; the trace is written at exit; a
# second copy restores the first and ends; once the first is killed a new
# one starts.
#
#   programme-sous-wine.sh ZELOR_EXE STANDIN_EXE SOURCE_DIR COM
#
# Run by CTest in the Wine set-up's fixture (scripts/wine-tests.sh), which
# starts the simulator "e2e" on COM and a display. With ZELOR_CAPTURE_WINE=F
# it keeps a picture of the screen after the scan in F.
set -Eeuo pipefail
zelor_exe=$1
standin_exe=$2
source_dir=$(cd "$3" && pwd)
com=$4
# shellcheck source=../../scripts/wine-outils.sh
source "$source_dir/scripts/wine-outils.sh"

# Time limits, in seconds.
readonly AttenteIdentification=90
readonly AttenteDialogue=30
readonly AttenteMesure=240
readonly AttenteMesurial=60
# Seconds a kinetics run at one reading a second goes before it is stopped.
readonly DureeCinetique=5
readonly AttenteFin=60

travail=$(mktemp -d /tmp/zelor-wine-XXXXXX)
pids=()
arrete() {
  set +e
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  "$lance_wine" reg delete 'HKCU\Software\Mesurial' /f >/dev/null 2>&1
  "$lance_wine" reg add 'HKCU\Control Panel\International' /v sDecimal /t REG_SZ /d . /f >/dev/null 2>&1
  [ -z "${recu:-}" ] || touch "$recu/quitte"  # the stand-in ends
  return 0
}
trap arrete EXIT
echo "dossier de travail : $travail"

# A French user on both sides: the decimal comma of the regional settings
# goes into the exported numbers.
"$lance_wine" reg add 'HKCU\Control Panel\International' /v sDecimal /t REG_SZ /d , /f >/dev/null

# The Linux reference: the same baseline and scan by the Linux build's
# zelor-scan against a simulator of the same model (readings without noise).
linux_scan=$source_dir/build/default/app/zelor-scan
linux_sim=$source_dir/build/default/tools/zelor-sim/zelor-sim
if [ ! -x "$linux_scan" ]; then
  (cd "$source_dir" && cmake --preset default >/dev/null && cmake --build --preset default --target zelor-scan zelor-sim)
fi
readonly Commentaire="Essai sous Wine"
reference_linux() {
  local dossier=$travail/linux
  mkdir -p "$dossier"
  export ZELOR_COMPORTS_FILE=$dossier/comports XDG_CONFIG_HOME=$dossier
  "$linux_sim" --fast --noise 0 --cuvette blank --com 3 --exit-when-idle 300 \
    --device-file "$dossier/device" --log "$dossier/sim.log" </dev/null >/dev/null 2>&1 &
  local sim=$!
  pids+=("$sim")
  attends 10 test -s "$dossier/device" || echoue "simulateur Linux non démarré"
  "$linux_scan" blanc --ini "$dossier/zelor.INI" --port COM3 -q --from 350 --to 750 ||
    echoue "ligne de base Linux"
  kill -USR1 "$sim"
  sleep 0.5
  LC_ALL=fr_FR.UTF-8 "$linux_scan" spectre --ini "$dossier/zelor.INI" --port COM3 -q --from 350 --to 750 \
    --comment "$Commentaire" -o "$dossier/export.txt" || echoue "spectre Linux"
  kill "$sim"
  unset ZELOR_COMPORTS_FILE XDG_CONFIG_HOME
}
reference_linux

# The program in a folder of its own, with its configuration beside it.
programme="$travail/Programme Zelor"
mkdir -p "$programme"
cp "$zelor_exe" "$programme/zelor.exe"
printf '[Spectro]\r\nCom=%s\r\n' "$com" >"$programme/zelor.INI"
# Mesurial registered under its path, spaces and all.
mesurial="$travail/Mesurial Essai"
mkdir -p "$mesurial"
cp "$standin_exe" "$mesurial/mesurial.exe"
# Started by the program, the stand-in writes what it receives into its
# current folder, which is the program's.
recu=$programme
"$lance_wine" reg add 'HKCU\Software\Mesurial\Mesurial' /v Path /t REG_SZ \
  /d "$(chemin_windows "$mesurial/mesurial.exe")" /f >/dev/null
export ZELOR_TEMOIN_INSTANCE=1
# A DDE command of another program to ours, through the stand-in.
envoie() { "$lance_wine" "$mesurial/mesurial.exe" --envoie zelor "$1"; }

demarre_zelor() {  # output file
  (cd "$programme" && exec "$lance_wine" "$programme/zelor.exe" >"$1" 2>&1 </dev/null) &
  zelor=$!
  pids+=("$zelor")
}

debut=$(date +%s.%N)
demarre_zelor "$travail/zelor-1.out"
attends "$AttenteIdentification" fenetre_ouverte "Version:" || echoue "instrument non identifié"
echo "du démarrage à la légende identifiée : $(awk -v d="$debut" -v f="$(date +%s.%N)" 'BEGIN { printf "%.1f", f - d }') s"
grep -q "instance: premiere" "$travail/zelor-1.out" || echoue "première copie non signalée"

# Baseline from 350 to 750 nm (Tab selects a field's text), then the scan.
xdotool key alt+b
attends "$AttenteDialogue" fenetre_ouverte "Enregistrement de la ligne de base" || echoue "pas de fenêtre Blanc"
sleep 0.5
xdotool key Tab && xdotool type 350 && xdotool key Tab && xdotool type 750 && xdotool key Tab Return
attends "$AttenteMesure" fenetre_fermee "Enregistrement de la ligne de base" || echoue "ligne de base non terminée"

kill -USR1 "$(pid_simulateur e2e)"  # the sample in the cuvette
sleep 0.5
xdotool key alt+s
attends "$AttenteDialogue" fenetre_ouverte "Balayage du spectre" || echoue "pas de fenêtre Spectre"
sleep 0.5
xdotool key Tab Tab Tab && xdotool type "$Commentaire"
xdotool key Tab && xdotool type 350 && xdotool key Tab && xdotool type 750 && xdotool key Tab Return
# A command of a DDE client in the middle of the scan is acknowledged and
# changes nothing: the exported text below still equals Linux's.
envoie "CONFIG|SAVE(C:\zelor.cfg)" | grep -q "FACK" || echoue "CONFIG|SAVE pendant le balayage non acquitté"
attends "$AttenteMesure" fenetre_fermee "Balayage du spectre" || echoue "balayage non terminé"
kill -USR1 "$(pid_simulateur e2e)"  # back to the blank for the next run
if [ -n "${ZELOR_CAPTURE_WINE:-}" ]; then
  # A picture of the screen for the documentation (needs ImageMagick).
  sleep 1
  import -window root "$ZELOR_CAPTURE_WINE" && echo "capture : $ZELOR_CAPTURE_WINE"
fi

exporte() {  # number of the export, command expected
  xdotool key alt+v
  attends "$AttenteDialogue" fenetre_ouverte "Renseignements sur la page courante" || echoue "pas de choix de page"
  sleep 0.3
  xdotool key Return
  attends "$AttenteMesurial" test -s "$recu/export-$1.txt" || echoue "export $1 non reçu par Mesurial"
  sleep 0.5
  grep -qx "$2" "$recu/commandes.txt" || echoue "« $2 » non reçu (reçu : $(cat "$recu/commandes.txt"))"
}
exporte 1 "CLIP|LOAD"
exporte 2 "CLIP|ADD"
[ "$(wc -l <"$recu/commandes.txt")" -eq 2 ] || echoue "commandes reçues : $(cat "$recu/commandes.txt")"

# The clipboard's bytes against the Linux export, but the first two lines.
tail -n +3 "$recu/export-1.txt" >"$travail/windows-sans-entete.txt"
tail -n +3 "$travail/linux/export.txt" >"$travail/linux-sans-entete.txt"
grep -q ',' "$travail/windows-sans-entete.txt" || echoue "pas de virgule décimale dans l'export"
cmp "$travail/windows-sans-entete.txt" "$travail/linux-sans-entete.txt" ||
  echoue "le texte exporté diffère de celui de Linux (diff $travail/windows-sans-entete.txt $travail/linux-sans-entete.txt)"
head -n 1 "$recu/export-1.txt" | grep -q 'Programme Zelor\\zelor.exe' || echoue "ligne 1 : $(head -n 1 "$recu/export-1.txt")"
head -n 2 "$recu/export-1.txt" | tail -n 1 | grep -q '^Spectre Zelor ' || echoue "ligne 2 de l'export"

# A short kinetics run at 420 nm, stopped by the user, then sent to Mesurial
# in its own two columns (time in s, absorbance); "Étalonnage…" opens and
# closes.
xdotool key alt+n
attends "$AttenteDialogue" fenetre_ouverte "^Cinétique$" || echoue "pas de fenêtre Cinétique"
sleep 0.5
xdotool key alt+l ctrl+a && xdotool type 420 && xdotool key Return
sleep "$DureeCinetique"
xdotool key alt+a
# "Arrêter" greys out under the focus: a key typed before the focus has
# moved on is lost under Wine, as it would be for a user that quick.
sleep 1
exporte 3 "CLIP|ADD"
[ "$(sed -n 4p "$recu/export-3.txt" | tr -d '\r')" = "$(printf 't\tA')" ] ||
  echoue "cinétique : colonnes $(sed -n 4p "$recu/export-3.txt")"
[ "$(sed -n 5p "$recu/export-3.txt" | tr -d '\r')" = "$(printf 's\t')" ] ||
  echoue "cinétique : unités $(sed -n 5p "$recu/export-3.txt")"
[ "$(grep -c $'^[-0-9,E]*\t[-0-9,E]*\r$' "$recu/export-3.txt")" -ge 2 ] ||
  echoue "cinétique : moins de deux lectures envoyées ($(cat "$recu/export-3.txt"))"
xdotool key Escape
attends "$AttenteDialogue" fenetre_fermee "^Cinétique$" || echoue "Cinétique ne se ferme pas"
# A key typed before the main window has the focus back would be lost.
attends "$AttenteDialogue" fenetre_active "Version:" || echoue "fenêtre principale pas active après Cinétique"
xdotool key alt+l
attends "$AttenteDialogue" fenetre_ouverte "^Étalonnage$" || echoue "pas de fenêtre Étalonnage"
xdotool key Escape
attends "$AttenteDialogue" fenetre_fermee "^Étalonnage$" || echoue "Étalonnage ne se ferme pas"

# Commands of the stand-in to the program: FOCUS is acknowledged; an unknown
# function shows its message and is acknowledged once the box is closed.
envoie FOCUS | grep -q "FACK" || echoue "FOCUS non acquitté"
envoie "BIDULE(1)" >"$travail/envoi-inconnu.out" 2>&1 &
envoi=$!
attends "$AttenteDialogue" fenetre_ouverte "^Erreur$" || echoue "pas de message pour une fonction inconnue"
xdotool key Return
attends "$AttenteDialogue" processus_fini "$envoi" || echoue "la commande inconnue n'est pas acquittée"
grep -q "FACK" "$travail/envoi-inconnu.out" || echoue "commande inconnue : $(cat "$travail/envoi-inconnu.out")"

# A second copy restores the first, minimised, and ends.
xdotool search --onlyvisible --name "Version:" windowminimize --sync >/dev/null 2>&1 || true
"$lance_wine" "$programme/zelor.exe" >"$travail/zelor-2.out" 2>&1 </dev/null &
seconde=$!
attends "$AttenteFin" processus_fini "$seconde" || echoue "la seconde copie ne s'arrête pas"
wait "$seconde" || echoue "la seconde copie finit avec le code $?"
attends "$AttenteDialogue" grep -q "restore request" "$travail/zelor-1.out" || echoue "la première copie n'a pas été restaurée"
attends "$AttenteDialogue" fenetre_ouverte "Version:" || echoue "fenêtre principale non rendue visible"

# "Quitter": the trace of the line is written in the current folder.
xdotool key alt+q
attends "$AttenteFin" processus_fini "$zelor" || echoue "le programme ne se ferme pas"
[ -s "$programme/zelor.TRC" ] || echoue "pas de zelor.TRC"
grep -q "RPS" "$programme/zelor.TRC" || echoue "zelor.TRC ne contient pas l'échange d'identification"
grep -q "GTO420" "$programme/zelor.TRC" || echoue "la cinétique n'est pas allée à 420 nm (zelor.TRC)"
grep -qi "BlancDebut" "$programme/zelor.INI" || echoue "configuration non écrite à la sortie"

# A first copy killed leaves no marker: the next start is a first copy.
demarre_zelor "$travail/zelor-3.out"
attends "$AttenteIdentification" grep -q "instance: premiere" "$travail/zelor-3.out" || echoue "troisième copie"
kill -KILL "$zelor"
attends "$AttenteFin" processus_fini "$zelor" || true
sleep 1
demarre_zelor "$travail/zelor-4.out"
attends "$AttenteIdentification" grep -q "instance: premiere" "$travail/zelor-4.out" ||
  echoue "après la fin brutale de la première copie, la suivante ne démarre pas seule ($(cat "$travail/zelor-4.out"))"
attends "$AttenteIdentification" fenetre_ouverte "Version:" || echoue "copie suivante non identifiée"
xdotool key alt+q
attends "$AttenteFin" processus_fini "$zelor" || echoue "la dernière copie ne se ferme pas"
echo "programme sous Wine : tout est bon"
