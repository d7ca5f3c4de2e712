#!/usr/bin/env bash
# The package installed for real with apt-get, which brings its dependencies;
# the installed programs run from /usr/bin by an ordinary user
# (essai-programme.sh); then the package purged: every path it had installed
# is gone, the user's own files stay. The package never stays installed,
# even when a step fails.
#   installe-paquet.sh PAQUET.deb
# Needs root and apt-get; otherwise the test is skipped (code 77).
set -Eeuo pipefail
readonly Saute=77
readonly Utilisateur=nobody
# Seconds apt-get waits for another user of dpkg to finish.
readonly AttenteVerrouDpkg=120

saute() { echo "test sauté : $*"; exit "$Saute"; }
echoue() { echo "ÉCHEC : $*" >&2; exit 1; }
depuis() { LC_ALL=C awk -v d="$1" -v f="$(date +%s.%N)" 'BEGIN { printf "%.1f", f - d }'; }

[ "$(id -u)" -eq 0 ] || saute "il faut être root pour installer un paquet"
for outil in apt-get dpkg setpriv xvfb-run openbox xdotool dbus-run-session; do
  command -v "$outil" >/dev/null || saute "$outil manque"
done
if dpkg-query -W -f='${Status}' zelor 2>/dev/null | grep -q 'install ok installed'; then
  saute "zelor est déjà installé sur cette machine : on n'y touche pas"
fi
paquet=$(readlink -f "$1")
[ -f "$paquet" ] || echoue "pas de paquet $paquet"
debut_test=$(date +%s.%N)

# Readable by apt's own user and by the one who runs the programs.
travail=$(mktemp -d /tmp/zelor-deb-XXXXXX)
chmod 755 "$travail"
cp "$paquet" "$travail/"
paquet=$travail/$(basename "$paquet")
maison=$travail/maison
mkdir -p "$maison" "$travail/runtime"
chmod 700 "$travail/runtime"
chown "$Utilisateur" "$maison" "$travail/runtime"

installe=0
nettoie() {
  local code=$?
  if [ "$installe" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$AttenteVerrouDpkg" \
      remove --purge -y -q zelor >/dev/null 2>&1 ||
      echo "ATTENTION : zelor n'a pas pu être retiré" >&2
  fi
  if [ "$code" -eq 0 ]; then rm -rf "$travail"; else echo "dossier de l'essai : $travail"; fi
}
trap nettoie EXIT
trap 'exit 1' INT TERM HUP

installe_paquet() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$AttenteVerrouDpkg" \
    install -y -q --no-install-recommends "$paquet"
}
debut=$(date +%s.%N)
installe=1
# Lists never fetched (a fresh machine) are fetched once.
installe_paquet || { apt-get update -qq && installe_paquet; } || echoue "apt-get n'installe pas le paquet"
echo "installation : $(depuis "$debut") s"
dpkg -L zelor >"$travail/fichiers"

aide=$(/usr/bin/zelor-scan --help) || echoue "/usr/bin/zelor-scan --help a échoué"
grep -q '^Usage : zelor-scan' <<<"$aide" || echoue "aide inattendue de zelor-scan : $aide"
for page in zelor zelor-scan zelor-sim; do
  LC_ALL=fr_FR.UTF-8 man -w "$page" | grep -q "/man1/$page.1.gz" || echoue "pas de page de manuel pour $page"
done

cp "$(dirname "$0")/essai-programme.sh" "$travail/"
setpriv --reuid="$Utilisateur" --regid="$(id -g "$Utilisateur")" --clear-groups \
  env -i PATH=/usr/bin:/bin LANG=fr_FR.UTF-8 HOME="$maison" XDG_CONFIG_HOME="$maison/.config" \
  XDG_STATE_HOME="$maison/.local/state" XDG_RUNTIME_DIR="$travail/runtime" \
  xvfb-run -a dbus-run-session -- bash "$travail/essai-programme.sh" "$debut" ||
  echoue "les programmes installés ne marchent pas"

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$AttenteVerrouDpkg" remove --purge -y -q zelor >/dev/null
installe=0
dpkg-query -W -f='${Status}' zelor 2>/dev/null | grep -q 'installed' && echoue "zelor est encore installé"
# A folder stays only when another package still has it.
while read -r chemin; do
  [ -e "$chemin" ] && [ "$chemin" != /. ] || continue
  if [ -d "$chemin" ] && dpkg-query -S "$chemin" >/dev/null 2>&1; then continue; fi
  echoue "$chemin reste après la purge"
done <"$travail/fichiers"
echo "purge : les $(wc -l <"$travail/fichiers") chemins du paquet sont partis ou à d'autres paquets"
for fichier in .config/zelor/zelor.INI zelor.TRC; do
  [ -s "$maison/$fichier" ] || echoue "le fichier de l'utilisateur $fichier a disparu avec le paquet"
done
echo "installation, essai et purge : $(depuis "$debut_test") s"
