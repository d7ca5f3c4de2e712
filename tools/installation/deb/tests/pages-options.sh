#!/usr/bin/env bash
# Each manual page names exactly the options its program has: every option
# in the page is one the program's --help lists, and every option of --help
# is in the page. The window takes no option, so its page names none.
#   pages-options.sh DOSSIER_PAGES ZELOR_SCAN ZELOR_SIM
set -euo pipefail
pages=$1
scan=$2
sim=$3

# page | program whose --help lists the options (empty: none)
cas=(
  "zelor.1|"
  "zelor-scan.1|$scan"
  "zelor-sim.1|$sim"
)

# The options a text names, one a line, sorted: "--long-name" or "-x", not
# the hyphen inside a word ("zelor-scan", "JCAMP-DX") nor "-USR1".
options() {
  grep -oP '(?<![[:alnum:]-])(--[[:alpha:]][[:alnum:]-]*|-[[:alpha:]](?![[:alnum:]]))' | sort -u
}

echec=0
for ligne in "${cas[@]}"; do
  page=${ligne%%|*}
  programme=${ligne#*|}
  texte=$(LC_ALL=C.UTF-8 MANWIDTH=2000 man -l "$pages/$page" 2>/dev/null) ||
    { echo "$page : page illisible"; echec=1; continue; }
  dans_page=$(options <<<"$texte" || true)
  if [ -n "$programme" ]; then
    aide=$("$programme" --help) || { echo "$programme --help a échoué"; echec=1; continue; }
    # --help itself works, since it was just run.
    dans_aide=$( (options <<<"$aide" || true; echo --help) | sort -u)
  else
    dans_aide=""
  fi
  en_trop=$(comm -23 <(echo "$dans_page") <(echo "$dans_aide") | grep . || true)
  manquantes=$(comm -13 <(echo "$dans_page") <(echo "$dans_aide") | grep . || true)
  if [ -n "$en_trop" ]; then
    echo "$page nomme des options que le programme n'a pas :" $en_trop
    echec=1
  fi
  if [ -n "$manquantes" ]; then
    echo "$page ne décrit pas les options :" $manquantes
    echec=1
  fi
  echo "$page : $(grep -c . <<<"$dans_page" || true) options"
done
exit $echec
