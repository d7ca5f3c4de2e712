#!/usr/bin/env bash
# The Windows installer as a user meets it, in a Wine prefix of its own that
# holds nothing else: a silent installation in the default folder puts there
# exactly the files of the list, the Start-menu shortcut and the uninstall
# key; the INSTALLED program, with no other folder to load DLLs from,
# identifies the simulated instrument on COM1 (its port when nothing is
# configured) and keeps its configuration in %APPDATA%\zelor, its folder
# being read-only as "Program Files" is for a user; an installation over it
# replaces the files and keeps that configuration; the silent uninstaller
# leaves nothing of the installation but the user's configuration.
#
#   installateur-sous-wine.sh SETUP_EXE SOURCE_DIR BUILD_DIR VERSION FILE_LIST
#
# FILE_LIST: the installed files, one Windows path a line, relative to the
# installation folder. Run by CTest in the Wine set-up's fixture, whose
# display it uses; with DISPLAY set it runs alone.
set -Eeuo pipefail
setup=$(realpath "$1")
source_dir=$(cd "$2" && pwd)
build=$(cd "$3" && pwd)
version=$4
liste=$(realpath "$5")

# Time limits, in seconds.
readonly AttenteDemarrageWine=180
readonly AttenteInstallation=120
readonly AttenteSimulateur=30
readonly AttenteIdentification=90
readonly AttenteFin=60
# The simulator ends by itself if a killed run leaves it behind.
readonly InactiviteSimulateur=600

# The fixture's display (or the caller's), and a prefix of this test alone.
if [ -z "${DISPLAY:-}" ] && [ -s "$build/wine-state/display" ]; then
  DISPLAY=$(cat "$build/wine-state/display")
fi
[ -n "${DISPLAY:-}" ] || { echo "ÉCHEC : pas d'affichage X pour Wine" >&2; exit 1; }
export DISPLAY
# What a killed run left: its folder made read-only below would stop even
# the removal of the build folder.
for reste in "$build"/installateur-wine-*; do
  [ -d "$reste" ] || continue
  [ "$(id -u)" -ne 0 ] || chattr -R -i "$reste" 2>/dev/null || true
  chmod -R u+w "$reste" 2>/dev/null || true
  rm -rf "$reste"
done
travail=$(mktemp -d "$build/installateur-wine-XXXXXX")
export WINEPREFIX=$travail/prefixe
export WINEDEBUG=-all
# Wine's console output (reg query) in UTF-8, accents and all.
export LC_ALL=C.UTF-8
# No Mono or Gecko dialogs, and no menu entries made on the Linux desktop
# of whoever runs the test.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# Only the installed DLLs count.
unset ZELOR_WINE_DLLS WINEPATH
# shellcheck source=../../../../scripts/wine-outils.sh
source "$source_dir/scripts/wine-outils.sh"
wineserver=$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)
# What Wine and its server say goes to a log (the server, started by the
# first program, keeps that program's error output).
wine() { "$lance_wine" "$@" 2>>"$travail/wine.log"; }
export_unix() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }

pids=()
dossier_fige=""
arrete() {
  set +e
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -z "$dossier_fige" ] || libere "$dossier_fige"
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  rm -rf "$travail"
  return 0
}
trap arrete EXIT

# "Program Files" as a user sees it: files inside may change, nothing new
# may be made. root writes anywhere, save in an immutable folder.
fige() {
  if [ "$(id -u)" -eq 0 ]; then chattr +i "$1"; else chmod a-w "$1"; fi
  dossier_fige=$1
  ! touch "$1/essai-ecriture" 2>/dev/null || echoue "impossible de rendre $1 non inscriptible"
}
libere() {
  if [ "$(id -u)" -eq 0 ]; then chattr -i "$1"; else chmod u+w "$1"; fi
  dossier_fige=""
}

secondes_depuis() { awk -v d="$1" -v f="$(date +%s.%N)" 'BEGIN { printf "%.1f", f - d }'; }

# The simulator, natively on a pseudo-terminal, mapped to COM1 of the new
# prefix before its server starts for good (Wine reads the ports then).
simulateur=${ZELOR_SIMULATOR:-$source_dir/build/default/tools/zelor-sim/zelor-sim}
[ -x "$simulateur" ] || echoue "pas de simulateur Linux : $simulateur"
"$simulateur" --fast --exit-when-idle "$InactiviteSimulateur" --device-file "$travail/sim.dev" \
  --log "$travail/sim.log" </dev/null >/dev/null 2>&1 &
pids+=($!)
disown
attends "$AttenteSimulateur" test -s "$travail/sim.dev" || echoue "simulateur non démarré"

debut=$(date +%s)
timeout "$AttenteDemarrageWine" "$lance_wine" wineboot -i >>"$travail/wine.log" 2>&1 || echoue "wineboot"
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$(cat "$travail/sim.dev")" /f >/dev/null
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
echo "préfixe neuf : $(($(date +%s) - debut)) s"

instdir_win='C:\Program Files\Zelor'
instdir=$WINEPREFIX/drive_c/Program\ Files/Zelor
menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Zelor
raccourci="$menu/Spectrophotomètre ZELOR 1000.lnk"
cle='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zelor'
# The uninstall key's values, as "reg export" writes them (in UTF-16, where
# "reg query" would print in the console's code page).
exporte_cle() {
  rm -f "$travail/cle.reg"
  : >"$travail/cle.txt"
  wine reg export "$cle" "$(chemin_windows "$travail/cle.reg")" >/dev/null || return 0
  iconv -f UTF-16 -t UTF-8 "$travail/cle.reg" | tr -d '\r' >"$travail/cle.txt"
}
valeur() {  # name: the string, or the number of a DWORD
  local ligne
  ligne=$(grep -m1 "^\"$1\"=" "$travail/cle.txt") || return 0
  ligne=${ligne#*=}
  case $ligne in
    dword:*) echo $((16#${ligne#dword:})) ;;
    *) ligne=${ligne#\"}; ligne=${ligne%\"}; ligne=${ligne//\\\"/\"}; printf '%s\n' "${ligne//\\\\/\\}" ;;
  esac
}
mapfile -t fichiers < <(tr -d '\r' <"$liste" | grep -v '^$')
unix() { printf '%s/%s' "$instdir" "${1//\\//}"; }

installe() {  # silent, in the default folder or /D=<folder>; waits for its end
  timeout "$AttenteInstallation" "$lance_wine" "$(chemin_windows "$setup")" /S "$@" 2>>"$travail/wine.log" ||
    echoue "installateur : code $?"
  "$wineserver" -w
}

verifie_installation() {
  for f in "${fichiers[@]}"; do [ -f "$(unix "$f")" ] || echoue "non installé : $f"; done
  [ -f "$instdir/uninstall.exe" ] || echoue "pas de uninstall.exe"
  # Nothing but the list (and the user's files, absent here).
  local en_trop
  en_trop=$(cd "$instdir" && find . -type f ! -name uninstall.exe | sed 's|^\./||; s|/|\\|g' | sort |
            comm -23 - <(printf '%s\n' "${fichiers[@]}" | sort))
  [ -z "$en_trop" ] || echoue "installé en trop : $en_trop"
  [ -f "$raccourci" ] || echoue "pas de raccourci : $(ls -R "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu" 2>&1)"
  local attendu icone=zelor.exe
  printf '%s\n' "${fichiers[@]}" | grep -qx 'zelor.ico' && icone=zelor.ico
  exporte_cle
  for attendu in "DisplayName|Zelor - Spectrophotomètre ZELOR 1000" "DisplayVersion|$version" \
                 "Publisher|Projet zelor" "InstallLocation|$instdir_win" \
                 "UninstallString|\"$instdir_win\\uninstall.exe\"" \
                 "QuietUninstallString|\"$instdir_win\\uninstall.exe\" /S" \
                 "DisplayIcon|$instdir_win\\$icone" "NoModify|1" "NoRepair|1"; do
    [ "$(valeur "${attendu%%|*}")" = "${attendu#*|}" ] ||
      echoue "${attendu%%|*} : « $(valeur "${attendu%%|*}") », attendu « ${attendu#*|} »"
  done
  local taille
  taille=$(valeur EstimatedSize)
  [ "$taille" -gt 1000 ] || echoue "EstimatedSize : $taille Kio"
}

# Installation, then the installed program against the simulator.
debut=$(date +%s.%N)
installe
duree_installation=$(secondes_depuis "$debut")
fige "$instdir"
appdata=$(export_unix "$(wine cmd /c echo '%APPDATA%' | tr -d '\r')")
ini=$appdata/zelor/zelor.INI
[ ! -e "$ini" ] || echoue "configuration présente avant le premier démarrage"
demarrage=$(date +%s.%N)
(cd "$instdir" && exec "$lance_wine" "$instdir_win\\zelor.exe" >"$travail/zelor.out" 2>&1 </dev/null) &
zelor=$!
pids+=("$zelor")
disown
attends "$AttenteIdentification" fenetre_ouverte "Version:" ||
  echoue "instrument non identifié ($(cat "$travail/zelor.out"))"
echo "installation : $duree_installation s ; du démarrage à l'identification : $(secondes_depuis "$demarrage") s ;" \
     "de l'installation à l'identification : $(secondes_depuis "$debut") s"
xdotool key alt+q
attends "$AttenteFin" processus_fini "$zelor" || echoue "le programme ne se ferme pas"
# The command line and the simulator too find all they load in the
# installation.
wine "$instdir_win\\zelor-scan.exe" --help >"$travail/scan-aide.out" </dev/null ||
  echoue "zelor-scan installé ne démarre pas : code $?"
grep -q "zelor-scan" "$travail/scan-aide.out" || echoue "aide de zelor-scan : $(cat "$travail/scan-aide.out")"
if printf '%s\n' "${fichiers[@]}" | grep -qx 'zelor-sim.exe'; then
  wine "$instdir_win\\zelor-sim.exe" --help >"$travail/sim-aide.out" </dev/null ||
    echoue "zelor-sim installé ne démarre pas : code $?"
  grep -qi "simulateur" "$travail/sim-aide.out" || echoue "aide de zelor-sim : $(cat "$travail/sim-aide.out")"
fi
libere "$instdir"
verifie_installation
grep -q '^Com=1' "$ini" || echoue "configuration non écrite dans %APPDATA%\\zelor : $(ls -R "$appdata" 2>&1)"
[ ! -e "$instdir/zelor.INI" ] || echoue "configuration écrite dans le dossier d'installation"
cp "$ini" "$travail/ini-avant"

# An installation over it: the files replaced, the configuration kept.
printf 'abîmé' >"$(unix 'translations\qtbase_fr.qm')"
installe
verifie_installation
cmp -s "$(unix 'translations\qtbase_fr.qm')" /usr/share/qt6/translations/qtbase_fr.qm ||
  echoue "fichier non remplacé par la nouvelle installation"
cmp -s "$ini" "$travail/ini-avant" || echoue "configuration changée par la nouvelle installation"

# Silent uninstallation: it hands over to a copy of itself, waited for with
# the Wine server.
desinstalle() {
  wine "$instdir_win\\uninstall.exe" /S || echoue "désinstallation : code $?"
  "$wineserver" -w
  [ ! -e "$instdir" ] || echoue "reste de l'installation : $(cd "$instdir" && find . | head)"
}
desinstalle
[ ! -e "$raccourci" ] || echoue "raccourci restant"
[ ! -e "$menu" ] || echoue "dossier du menu restant"
! wine reg query "$cle" >/dev/null 2>&1 || echoue "clé de désinstallation restante"
cmp -s "$ini" "$travail/ini-avant" || echoue "configuration de l'utilisateur retirée ou changée"

# A folder of the user's choice is the one an installation over it goes to.
# (Without spaces: Wine would quote the argument, and the installer takes
# /D= only unquoted.)
defaut=$instdir
instdir_win='C:\Logiciels\Zelor'
instdir="$WINEPREFIX/drive_c/Logiciels/Zelor"
installe "/D=$instdir_win"
verifie_installation
installe
verifie_installation
[ ! -e "$defaut" ] || echoue "nouvelle installation dans le dossier par défaut au lieu de $instdir_win"
desinstalle
echo "installateur sous Wine : tout est bon"
