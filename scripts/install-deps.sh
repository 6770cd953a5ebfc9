#!/usr/bin/env bash
# Installs every Debian package the project needs to build, play, test and
# regenerate its data. Idempotent: installs only what is missing and runs
# `apt-get update` once, only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libmpg123-dev libtinyxml2-dev libpng-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libegl1
  libgtest-dev
  xvfb xauth ffmpeg xdotool
  groff-base desktop-file-utils
  lame libmp3lame-dev libfreetype-dev fonts-dejavu-core
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "installing: ${missing[*]}" >&2
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
