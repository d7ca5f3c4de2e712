#!/usr/bin/env bash
# The software centres' description is valid for AppStream, and in the
# package it names the desktop entry and the icon the package installs.
#   metainfo.sh METAINFO.xml PAQUET.deb
set -euo pipefail
metainfo=$1
paquet=$2

appstreamcli validate --no-net --strict "$metainfo"

arbre=$(mktemp -d)
trap 'rm -rf "$arbre"' EXIT
dpkg-deb -x "$paquet" "$arbre"
installe=$arbre/usr/share/metainfo/$(basename "$metainfo")
[ -f "$installe" ] || { echo "le paquet n'installe pas $installe"; exit 1; }
appstreamcli validate-tree --no-net --strict "$arbre"
