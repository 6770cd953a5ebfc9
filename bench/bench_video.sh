#!/usr/bin/env bash
# The production as a video, timed: `morun --video` as a user runs it, then
# the same frames piped to a program that only reads them (drawing,
# read-back and conversion alone). Prints the wall time, the times the
# production's length, the processor time of the whole run and of ffmpeg
# alone (timed through a stand-in on PATH that runs the real one), and the
# file's size.
#
#   bench/bench_video.sh [--cores LIST] [--morun PROGRAM] [MORUN OPTIONS...]
#
# --cores pins both runs to those processors (taskset's LIST, e.g. 1,2: a
# 2-core machine on a larger one); the default morun is build/morun; the
# options go to both runs (default --size 1920x1080: the whole production
# at 1080p).
set -euo pipefail
cd "$(dirname "$0")/.."

cores=""
morun="build/morun"
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --morun) morun="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then set -- --size 1920x1080; fi
ffmpeg=$(command -v ffmpeg) || { echo "bench_video: ffmpeg is not on PATH" >&2; exit 1; }
pin=()
if [ -n "$cores" ]; then pin=(taskset -c "$cores"); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The stand-in: times the real ffmpeg, or only reads its input.
mkdir "$work/bin"
cat > "$work/bin/ffmpeg" <<EOF
#!/usr/bin/env bash
if [ "\${BENCH_VIDEO_READ_ONLY:-0}" = 1 ]; then exec cat > /dev/null; fi
TIMEFORMAT="%U %S"
{ time "$ffmpeg" "\$@" 2>&3; } 3>&2 2> "$work/ffmpeg.time"
EOF
chmod +x "$work/bin/ffmpeg"

# run NAME READ_ONLY: one timed run; prints its row.
run() {
  local name=$1 readOnly=$2
  shift 2
  local TIMEFORMAT="%R %U %S"
  rm -f "$work/ffmpeg.time"
  { time PATH="$work/bin:$PATH" BENCH_VIDEO_READ_ONLY=$readOnly "${pin[@]}" "$morun" \
      --video "$work/out.mp4" --overwrite "$@" > "$work/log" 2>&1; } 2> "$work/run.time" ||
    { echo "bench_video: $name failed:" >&2; tail -5 "$work/log" >&2; exit 1; }
  # The last progress line: frame N/N  t = T s.
  local frames fps
  frames=$(tr '\r' '\n' < "$work/log" | grep -o 'frame [0-9]*/[0-9]*' | tail -1 | cut -d/ -f2)
  fps=$(printf '%s\n' "$@" | grep -A1 -x -- '--fps' | tail -1 | grep -x '[0-9]*' || echo 60)
  read -r wall user sys < "$work/run.time"
  local ffmpegCpu="-" size="-"
  if [ "$readOnly" = 0 ]; then
    read -r fu fs < "$work/ffmpeg.time"
    ffmpegCpu=$(awk -v u="$fu" -v s="$fs" 'BEGIN { printf "%.0f", u + s }')
    size=$(awk -v b="$(stat -c %s "$work/out.mp4")" 'BEGIN { printf "%.0f", b / 1e6 }')
  fi
  awk -v n="$name" -v w="$wall" -v u="$user" -v s="$sys" -v f="$frames" -v r="$fps" -v fc="$ffmpegCpu" -v mb="$size" \
    'BEGIN { printf "%-34s %8.1f %9.2f %12.0f %9s %8s\n", n, w, w / (f / r), u + s, fc, mb }'
}

echo "bench_video: morun --video $* on ${cores:+cores }${cores:-all cores}"
printf '%-34s %8s %9s %12s %9s %8s\n' "run" "wall s" "x length" "processor s" "ffmpeg s" "file MB"
run "encoded" 0 "$@"
run "drawing, read-back, conversion" 1 "$@"
