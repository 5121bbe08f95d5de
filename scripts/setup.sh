#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 or 13 (the same
# package names on both), when it is missing.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  FORCE_UPDATE=1
fi

for p in cmake ninja-build g++ googletest libgtest-dev libgmock-dev \
         g++-mingw-w64-i686 mingw-w64-i686-dev wine wine32 xvfb xauth x11-utils twm imagemagick; do
  have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
elif [ "${FORCE_UPDATE:-0}" = 1 ]; then
  $SUDO apt-get update -qq
fi
