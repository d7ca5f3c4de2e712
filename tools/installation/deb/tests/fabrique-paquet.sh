#!/usr/bin/env bash
# Makes the Debian package from the build's `cmake --install`, in a folder
# of its own, and says how long it took and how large it is.
#   fabrique-paquet.sh DOSSIER_CONSTRUCTION DOSSIER_PAQUET NOM_PAQUET
set -euo pipefail
construction=$1
dossier=$2
nom=$3

rm -rf "$dossier"
mkdir -p "$dossier"
debut=$(date +%s.%N)
cpack -G DEB --config "$construction/CPackConfig.cmake" -B "$dossier"
fin=$(date +%s.%N)
[ -f "$dossier/$nom" ] || { echo "pas de paquet $nom dans $dossier :"; ls "$dossier"; exit 1; }
echo "paquet : $dossier/$nom, $(stat -c %s "$dossier/$nom") octets," \
  "fait en $(LC_ALL=C awk -v d="$debut" -v f="$fin" 'BEGIN { printf "%.1f", f - d }') s"
dpkg-deb --info "$dossier/$nom"
dpkg-deb --contents "$dossier/$nom"
