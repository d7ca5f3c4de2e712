#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own source (qt6-base),
# cross-compiled with Debian's mingw-w64 compilers, Debian's Qt as the host
# Qt. It goes into a cache folder outside the work tree, named by the Qt
# version and a digest of the option set, so a clean clone on the same
# machine reuses it and a changed option builds a new one.
#
#   scripts/build-qt-windows.sh            build it when missing, print its folder
#   scripts/build-qt-windows.sh --prefix   print the folder it would use, build nothing
#
# The cache root is $ZELOR_CACHE (default: /var/cache/zelor as root, else
# ~/.cache/zelor). The build installs into "<folder>.partial" and renames it
# at the very end, with a mark of completeness inside: a build that stopped
# half way is never used, and is started again from the sources.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# What the program needs of Qt on Windows: Core, Gui, Widgets, PrintSupport,
# Test and the platform plugin; everything else is left out to keep the
# build short. (The SVG picture is written by the program's own canvas there.) The windows platform plugin needs tablet events off: Debian's
# source leaves out the third-party tablet headers.
readonly QtOptions=(
  -release -shared -opengl no -no-dbus -nomake tests -nomake examples
  -qt-zlib -qt-pcre -qt-harfbuzz -qt-freetype -qt-libpng -qt-libjpeg
  -no-feature-sql -no-feature-network -no-feature-concurrent -no-feature-xml
  -no-feature-tabletevent
)
readonly Triplet=x86_64-w64-mingw32
readonly Packages=(dpkg-dev g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools cmake ninja-build)

host_qt_version() {
  dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/^[0-9]*://; s/[+-].*//'
}

toolchain_text() {
  cat <<EOF
# mingw-w64 (POSIX threads) for Qt's own cross build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER ${Triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${Triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${Triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${Triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

cache_root() {
  if [ -n "${ZELOR_CACHE:-}" ]; then echo "$ZELOR_CACHE"
  elif [ "$(id -u)" -eq 0 ]; then echo /var/cache/zelor
  else echo "${XDG_CACHE_HOME:-$HOME/.cache}/zelor"; fi
}

install_packages() {
  local missing=() p
  for p in "${Packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  # Source packages come from a deb-src twin of the machine's own entries.
  local src=/etc/apt/sources.list.d/zelor-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src" >/dev/null
    $sudo apt-get update -qq
  fi
}

key() {  # version and options, so a change of either builds anew
  { echo "$1"; printf '%s\n' "${QtOptions[@]}"; toolchain_text; } | sha256sum | cut -c1-12
}

fetch_source() {  # package, version, into folder
  local package=$1 version=$2 into=$3
  mkdir -p "$into"
  (cd "$into" && apt-get source -qq --only-source "$package" >/dev/null)
  local dir
  dir=$(find "$into" -maxdepth 1 -type d -name "${package}-${version}*" | head -n1)
  [ -n "$dir" ] || { echo "apt-get source $package did not give version $version" >&2; exit 1; }
  echo "$dir"
}

main() {
  local version root final
  if [ "${1:-}" != --prefix ]; then install_packages; fi
  version=$(host_qt_version)
  [ -n "$version" ] || { echo "qt6-base-dev is not installed: no host Qt" >&2; exit 1; }
  root=$(cache_root)
  final="$root/qt-windows-${version}-$(key "$version")"
  if [ "${1:-}" = --prefix ]; then echo "$final"; return; fi
  if [ -f "$final/zelor-qt-complete" ]; then echo "$final"; return; fi

  local started partial work
  started=$(date +%s)
  partial="$final.partial"
  work="$root/work-$(basename "$final")"
  # Whatever an earlier, interrupted build left is never trusted.
  rm -rf "$final" "$partial" "$work"
  mkdir -p "$partial" "$work"
  toolchain_text >"$partial/zelor-mingw-toolchain.cmake"
  {
    echo "Qt $version for Windows into $final (first time: about 25 minutes on 2 cores)"
    local base
    base=$(fetch_source qt6-base "$version" "$work/src")
    mkdir -p "$work/base"
    (cd "$work/base" && "$base/configure" -prefix "$partial" -xplatform win32-g++ "${QtOptions[@]}" -- \
      -G Ninja -DCMAKE_TOOLCHAIN_FILE="$partial/zelor-mingw-toolchain.cmake" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log)
    cmake --build "$work/base" -j "$(nproc)"
    cmake --install "$work/base" >/dev/null
    echo "Qt for Windows built in $(($(date +%s) - started)) s"
  } >&2
  { echo "version $version"; printf '%s\n' "${QtOptions[@]}"; } >"$partial/zelor-qt-complete"
  mv "$partial" "$final"
  rm -rf "$work"
  echo "$final"
}

main "$@"
