#!/usr/bin/env bash
# Set-up and clean-up of the Wine tests of the cross build (cmake/Wine.cmake).
#   wine-tests.sh setup BUILD_DIR SOURCE_DIR COM HANGUP_COM
#   wine-tests.sh cleanup BUILD_DIR
# Set-up boots the build folder's Wine prefix when it has none yet, starts
# two instrument simulators natively on pseudo-terminals (one answering, one
# that hangs up after its first reply), maps COM and HANGUP_COM to them
# through the Wine registry (HKLM\Software\Wine\Ports, read when Wine
# starts: a dosdevices link alone would be rewritten), reads the values back
# and keeps the Wine server running for all tests. With ZELOR_WINE_DISPLAY=1
# (the build with windows) it also starts a virtual X display with a window
# manager for Wine, and two more simulators for the end-to-end runs
# (ZELOR_WINE_E2E_COMS="<program's COM> <zelor-scan's COM>"). Clean-up ends the simulators, the display and the Wine
# server.
set -Eeuo pipefail

action=$1
build=$(cd "$2" && pwd)
state=$build/wine-state
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")" && pwd)
run="$here/wine-run.sh"
wineserver=$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)

# Longest wait for a simulator's device file, in tenths of a second.
readonly SimulatorStartTenths=300
# A simulator left behind by a killed run ends by itself after this.
readonly SimulatorIdleSeconds=1200

# Longest wait for the virtual X server, in tenths of a second.
readonly DisplayStartTenths=100

# Wine's windows (DDE, the program's own, its dialogs) need an X display: a
# virtual one of this set-up, with a window manager so that activation and
# focus behave as on a desktop. Its number is kept for scripts/wine-run.sh.
start_display() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >>"$state/xvfb.log" 2>&1 &
  echo $! >"$state/display-xvfb.pid"
  for ((i = 0; i < DisplayStartTenths; i++)); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  if [ ! -e "/tmp/.X11-unix/X$n" ]; then
    echo "no X display for Wine: Xvfb :$n did not start (see $state/xvfb.log)" >&2
    exit 1
  fi
  echo ":$n" >"$state/display"
  DISPLAY=":$n" openbox </dev/null >>"$state/openbox.log" 2>&1 &
  echo $! >"$state/display-openbox.pid"
  echo "display :$n"
}

stop_display() {
  for pidfile in "$state"/display-*.pid; do
    [ -e "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
  rm -f "$state/display"
}

stop_simulators() {
  for pidfile in "$state"/sim-*.pid; do
    [ -e "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
}

start_simulator() {  # name, extra options...
  local name=$1
  shift
  rm -f "$state/$name.dev"
  "$simulator" --fast --exit-when-idle "$SimulatorIdleSeconds" --device-file "$state/$name.dev" \
    --log "$state/$name.log" "$@" </dev/null >/dev/null 2>>"$state/$name.log" &
  echo $! >"$state/sim-$name.pid"
  for ((i = 0; i < SimulatorStartTenths; i++)); do
    [ -s "$state/$name.dev" ] && break
    sleep 0.1
  done
  [ -s "$state/$name.dev" ] || { echo "simulator $name did not start (see $state/$name.log)" >&2; exit 1; }
}

map_port() {  # COM number, device
  "$run" reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /t REG_SZ /d "$2" /f >/dev/null
  local back
  back=$("$run" reg query 'HKLM\Software\Wine\Ports' /v "COM$1" | tr -d '\r' | awk -v n="COM$1" '$1 == n {print $3}')
  echo "COM$1 -> $2 (read back: ${back:-nothing})"
  [ "$back" = "$2" ] || { echo "Wine did not keep COM$1 = $2 in its registry" >&2; exit 1; }
}

case $action in
  setup)
    source_dir=$(cd "$3" && pwd)
    com=$4
    hangup=$5
    mkdir -p "$state"
    stop_simulators
    stop_display
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    # ZELOR_SIMULATOR: a simulator built elsewhere than the default Linux build.
    simulator=${ZELOR_SIMULATOR:-$source_dir/build/default/tools/zelor-sim/zelor-sim}
    if [ ! -x "$simulator" ]; then
      # The simulator runs natively; it comes from the Linux build.
      (cd "$source_dir" && cmake --preset default >/dev/null && cmake --build --preset default --target zelor-sim)
    fi
    start=$(date +%s)
    if [ "${ZELOR_WINE_DISPLAY:-0}" = 1 ]; then
      command -v Xvfb >/dev/null || { echo "no X display for Wine: Xvfb is not installed" >&2; exit 1; }
      start_display
      export DISPLAY
      DISPLAY=$(cat "$state/display")
    fi
    # The Wine server and the services it starts outlive this script: none of
    # them may hold the test runner's output open.
    quiet() { "$@" </dev/null >>"$state/wine.log" 2>&1; }
    # What Wine said, when a step fails.
    trap 'echo "set-up failed; end of $state/wine.log:" >&2; tail -n 20 "$state/wine.log" >&2' ERR
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      quiet "$run" wineboot -i
      echo "wineboot: $(($(date +%s) - start)) s"
    fi
    # The server that wineboot started may still run: it is ended below.
    quiet "$wineserver" -p || true
    quiet "$run" cmd /c exit 0 || true
    # Wine gives the machine's own serial devices (/dev/ttyS*) the first free
    # COM numbers, and such a device may hang an open here. COM1 to COM4
    # are taken by empty values (ports that are no serial line, refused at
    # once), so those devices land above the simulators' numbers, where no
    # test looks; the missing port is far above them.
    for n in 1 2 3 4; do
      "$run" reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "" /f >/dev/null
      rm -f "$WINEPREFIX/dosdevices/com$n"
    done
    start_simulator answering
    start_simulator hangup --disconnect-after 1
    map_port "$com" "$(cat "$state/answering.dev")"
    map_port "$hangup" "$(cat "$state/hangup.dev")"
    if [ -n "${ZELOR_WINE_E2E_COMS:-}" ]; then
      # For the end-to-end runs of the program and of zelor-scan: readings
      # without noise, so that they equal the Linux build's for the same
      # scan; the blank cuvette in at start (SIGUSR1 toggles it).
      read -r e2e scan <<<"$ZELOR_WINE_E2E_COMS"
      start_simulator e2e --noise 0 --cuvette blank
      start_simulator scan --noise 0 --cuvette blank
      map_port "$e2e" "$(cat "$state/e2e.dev")"
      map_port "$scan" "$(cat "$state/scan.dev")"
    fi
    # Wine reads the ports when its server starts: start it anew, and keep it
    # for the tests that follow.
    quiet "$wineserver" -k || true
    quiet "$wineserver" -w || true
    quiet "$wineserver" -p
    quiet "$run" cmd /c exit 0 || true
    ls -l "$WINEPREFIX/dosdevices" | grep -i com || true
    echo "Wine ready in $(($(date +%s) - start)) s"
    ;;
  cleanup)
    stop_simulators
    stop_display
    "$wineserver" -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 setup|cleanup BUILD_DIR ..." >&2
    exit 2
    ;;
esac
