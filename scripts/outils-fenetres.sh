# Waiting for windows of a program driven as a user would (xdotool on an X
# display): sourced by scripts/captures.sh and scripts/wine-outils.sh.

# Waits until the command given succeeds, for at most $1 seconds.
attends() {
  local limite=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$limite" ] || return 1
    sleep 0.2
  done
}

fenetre_ouverte() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
fenetre_fermee() { ! fenetre_ouverte "$1"; }
# The window with the keyboard focus is the one named $1 (a regular expression).
fenetre_active() { xdotool getactivewindow getwindowname 2>/dev/null | grep -qE "$1"; }
