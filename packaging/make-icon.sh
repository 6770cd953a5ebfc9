#!/usr/bin/env bash
# Redraws packaging/morun.png, the menu entry's icon, from the bundled
# production: the capture's frame at t = 150.2 s, its middle square scaled
# to 128 x 128. Needs build/morun (the README's build) and ffmpeg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/build/morun" --data "$root/data" --capture "$work/frames" --start 150.19 --end 150.21 >/dev/null
ffmpeg -loglevel error -y -i "$work"/frames/*.png -vf "crop=ih:ih,scale=128:128:flags=lanczos" \
  -frames:v 1 "$root/packaging/morun.png"
echo "wrote $root/packaging/morun.png"
