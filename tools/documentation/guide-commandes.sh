#!/usr/bin/env bash
# guide-commandes.sh GUIDE ZELOR-SCAN ZELOR-SIM
# Every command line the guide shows for zelor-scan or zelor-sim (in a code
# block or between backquotes) names a command and options that the
# program's --help lists. Prints each line checked; fails on the first
# command or option the program does not have.
set -euo pipefail
guide=$1 scan=$2 sim=$3

aide_scan=$("$scan" --help)
aide_sim=$("$sim" --help)

# The command lines: indented code lines and `...` spans starting with a program name.
lignes() {
  {
    sed -n 's/^    \(zelor-s[a-z]*\b.*\)$/\1/p' "$guide"
    grep -o '`zelor-s[a-z]*[^`]*`' "$guide" | tr -d '`'
  } | sort -u
}

erreurs=0
verifiees=0
while IFS= read -r ligne; do
  read -r -a mots <<<"$ligne"
  programme=${mots[0]}
  case "$programme" in
    zelor-scan) aide=$aide_scan ;;
    zelor-sim) aide=$aide_sim ;;
    *) continue ;;
  esac
  verifiees=$((verifiees + 1))
  echo "ligne : $ligne"
  # zelor-scan's first word is a command, listed at the start of a line of its help.
  if [ "$programme" = zelor-scan ] && [ ${#mots[@]} -gt 1 ] && [[ ${mots[1]} != -* ]]; then
    if ! grep -qE "^  ${mots[1]}( |$)" <<<"$aide"; then
      echo "  commande inconnue de $programme : ${mots[1]}" >&2
      erreurs=$((erreurs + 1))
    fi
  fi
  for mot in "${mots[@]:1}"; do
    [[ $mot == -* ]] || continue
    option=${mot%%=*}
    # --help is what gives the list itself.
    [ "$option" = --help ] && continue
    # Listed alone or among alternatives: "[--brut]", "(--duree S | --nombre K)".
    if ! grep -qE -- "(^|[][ ,(|])${option}([][ ,=)|]|$)" <<<"$aide"; then
      echo "  option inconnue de $programme : $option" >&2
      erreurs=$((erreurs + 1))
    fi
  done
done < <(lignes)

if [ "$verifiees" -eq 0 ]; then
  echo "aucune ligne de commande trouvée dans $guide" >&2
  exit 1
fi
[ "$erreurs" -eq 0 ]
