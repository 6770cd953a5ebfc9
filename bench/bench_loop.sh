#!/usr/bin/env bash
# --loop for a long time, as an installation runs it: the bundled production
# over its track's first 10 s (every scene and effect built and every
# picture uploaded at each start), started again until it has played LOOPS
# times (default 100, about 17 minutes), then ended by SIGTERM. Prints what
# the process holds after the first turn and after the last: resident and
# heap memory, open files, threads, GL textures.
#
#   bench/bench_loop.sh [--loops N] [--seconds S] [--morun PROGRAM]
#
# Sound through SDL's dummy driver (real time, like a device), the window
# through the offscreen video driver: no display or sound card needed.
set -euo pipefail
cd "$(dirname "$0")/.."

loops=100
seconds=10
morun=build/morun
while [ $# -gt 0 ]; do
  case "$1" in
    --loops) loops="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --morun) morun="$2"; shift 2 ;;
    *) echo "bench_loop: unknown option $1" >&2; exit 2 ;;
  esac
done
command -v ffmpeg >/dev/null || { echo "bench_loop: ffmpeg is not on PATH" >&2; exit 1; }

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
data=$work/data
mkdir "$data"
for f in "$PWD"/data/*; do ln -s "$f" "$data/"; done
rm "$data/tevino.mp3"
ffmpeg -loglevel error -i data/tevino.mp3 -t "$seconds" -c copy "$data/tevino.mp3"

err=$work/err.txt
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$morun" --loop --windowed --verbose --data "$data" 2>"$err" &
pid=$!
last=$((loops + 1))
start=$(date +%s)
until grep -q "^morun: loop $last:" "$err"; do
  if ! kill -0 "$pid" 2>/dev/null; then echo "bench_loop: the run ended early" >&2; tail -5 "$err" >&2; exit 1; fi
  sleep 1
done
kill -TERM "$pid"
wait "$pid" || true
pid=""
wall=$(( $(date +%s) - start ))

echo "| after | resident MB | heap MB | open files | threads | GL textures |"
echo "|---|---|---|---|---|---|"
for n in 2 11 "$last"; do
  grep "^morun: loop $n:" "$err" | head -n1 |
    sed -E "s/^morun: loop ([0-9]+): resident ([0-9.]+) MB, heap ([0-9.]+) MB, ([0-9]+) open files, ([0-9]+) threads, ([0-9]+) GL textures/\1 \2 \3 \4 \5 \6/" |
    awk '{ printf "| %d turn%s | %s | %s | %s | %s | %s |\n", $1 - 1, $1 == 2 ? "" : "s", $2, $3, $4, $5, $6 }'
done
echo "$loops turns of ${seconds} s in ${wall} s"
