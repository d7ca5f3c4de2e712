#!/usr/bin/env bash
# lintian finds no error in the package; its warnings are shown, not fatal.
#   lintian-paquet.sh PAQUET.deb
set -uo pipefail
rapport=$(lintian --info "$1" 2>&1)
code=$?
echo "$rapport"
if grep -q '^E: ' <<<"$rapport"; then
  echo "lintian trouve des erreurs dans $1"
  exit 1
fi
[ "$code" -eq 0 ] || { echo "lintian n'a pas pu examiner $1 (code $code)"; exit 1; }
