#!/usr/bin/env bash
# The installed programs as a user runs them, under a display (with a window
# manager, which makes the new window active as on a desktop) and a session
# bus of their own: the simulator from /usr/bin registers its pseudo-terminal
# as COM1, the window starts with no configuration yet, identifies the
# instrument (its title then shows "Version:"), and "Quitter" ends it, which
# writes its configuration into the user's folder and the trace into the
# current folder.
#   essai-programme.sh DEBUT_INSTALLATION   (seconds since the epoch)
# Run by installe-paquet.sh as an ordinary user, with HOME, XDG_CONFIG_HOME
# and XDG_STATE_HOME in a temporary folder.
set -Eeuo pipefail
debut_installation=$1

# Time limits, in seconds.
readonly AttenteSimulateur=10
readonly AttenteFenetre=60
readonly AttenteIdentification=90
readonly AttenteFin=30

echoue() { echo "ÉCHEC : $*" >&2; exit 1; }
attends() {  # seconds, command...
  local limite=$(($(date +%s) + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$limite" ] || return 1
    sleep 0.2
  done
}
depuis() { LC_ALL=C awk -v d="$1" -v f="$(date +%s.%N)" 'BEGIN { printf "%.1f", f - d }'; }
fini() { ! kill -0 "$1" 2>/dev/null; }

pids=()
arrete() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap arrete EXIT
cd "$HOME"

openbox >/dev/null 2>&1 &
pids+=("$!")

/usr/bin/zelor-sim --fast --com 1 --log "$HOME/sim.log" >"$HOME/sim.out" 2>&1 </dev/null &
sim=$!
pids+=("$sim")
attends "$AttenteSimulateur" test -s "$HOME/sim.out" || echoue "le simulateur ne donne pas son terminal"
terminal=$(head -n 1 "$HOME/sim.out")
[ -c "$terminal" ] || echoue "le simulateur donne « $terminal », qui n'est pas un terminal"
echo "simulateur : $terminal (COM1)"

debut=$(date +%s.%N)
/usr/bin/zelor >"$HOME/zelor.out" 2>&1 </dev/null &
zelor=$!
pids+=("$zelor")
# The instrument is identified when the window first becomes active; the
# window manager may still be starting when the window shows.
attends "$AttenteFenetre" xdotool search --onlyvisible --class zelor windowactivate ||
  echoue "pas de fenêtre ($(cat "$HOME/zelor.out"))"
attends "$AttenteIdentification" xdotool search --onlyvisible --name "Version:" ||
  echoue "instrument non identifié ($(cat "$HOME/zelor.out"))"
echo "du démarrage du programme à l'identification : $(depuis "$debut") s"
echo "de l'installation à l'identification : $(depuis "$debut_installation") s"

xdotool search --onlyvisible --name "Version:" windowactivate --sync
xdotool key alt+q
attends "$AttenteFin" fini "$zelor" || echoue "le programme ne se ferme pas"
code=0
wait "$zelor" || code=$?
[ "$code" -eq 0 ] || echoue "le programme finit avec le code $code ($(cat "$HOME/zelor.out"))"
kill "$sim"
wait "$sim" || echoue "le simulateur finit en erreur"

ini=$XDG_CONFIG_HOME/zelor/zelor.INI
[ -s "$ini" ] || echoue "pas de configuration dans $ini ($(cat "$HOME/zelor.out"))"
grep -qi '^BlancDebut=' "$ini" || echoue "$ini n'a pas été écrit à la sortie"
grep -q 'RPS' "$HOME/zelor.TRC" || echoue "pas de trace de l'identification dans $HOME/zelor.TRC"
echo "configuration : $ini"
