#!/usr/bin/env bash
# Sound against pictures, end to end, as a viewer would see and hear them:
# the program plays a fixture production through a real PulseAudio server
# (a null sink) into a window on a virtual X display, and one ffmpeg records
# the sink's monitor and a 250-frames-a-second grab of a patch of the window
# with one clock. For each click heard, the time from its onset to the
# flash's rise in the patch: positive when the picture comes after the sound.
#
#   bench/bench_avsync.sh [--runs N] [--cores LIST] [--morun PROGRAM] [--fixture black|plano]...
#                         [MORUN OPTIONS...]
#
# black: a black picture with a white flash on each of 15 clicks; plano: the
# bundled production (ScenePlano at its busiest, in a 1280 x 960 window) with
# the same flashes drawn over it. Both by default, 3 runs each: the mean,
# spread and range of each run, then of every click of the fixture's runs
# together. The clicks replace the track (the scenes follow t, not the
# sound). --cores pins the program to those processors (taskset's LIST, e.g.
# 1,2: a 2-core machine on a larger one). Needs pulseaudio, pulseaudio-utils,
# ffmpeg, Xvfb, xdotool and python3 (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD

runs=3
cores=""
morun=build/morun
fixtures=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --cores) cores="$2"; shift 2 ;;
    --morun) morun="$2"; shift 2 ;;
    --fixture) fixtures+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
[ ${#fixtures[@]} -gt 0 ] || fixtures=(black plano)
morun=$(cd "$(dirname "$morun")" && pwd)/$(basename "$morun")
pin=()
if [ -n "$cores" ]; then pin=(taskset -c "$cores"); fi
for tool in pulseaudio pactl ffmpeg ffprobe Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "bench_avsync: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

clicks=15
period=1.37        # seconds between clicks: not a multiple of a 60 Hz frame
first_black=4.0    # the sound server's first second of timestamps is unreliable
first_plano=24.0   # ScenePlano's heavy part
lead=0.2           # the pictures' t is the playing position + 0.2 s
patch=32           # the grabbed patch's side, in window pixels

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "${AVSYNC_KEEP:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# ---- the sound server: a null sink in a private runtime folder
mkdir -p "$work/pulse"
export XDG_RUNTIME_DIR=$work/pulse HOME=$work/pulse
pulseaudio -D --system=false --exit-idle-time=-1 -n --disallow-exit \
  --load="module-null-sink sink_name=avsink rate=44100 channels=2" \
  --load="module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" 2>/dev/null
export PULSE_SERVER=unix:$work/pulse/native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink avsink
pulse_pid=$(pgrep -n -x pulseaudio || true)
[ -n "$pulse_pid" ] && pids+=("$pulse_pid")

# ---- the display
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# ---- the fixtures: a click track, a script with a flash on each click
make_track() {  # make_track FIRST LENGTH FILE
  local first=$1 length=$2 out=$3
  local last
  last=$(awk -v f="$first" -v p="$period" -v n="$clicks" 'BEGIN { print f + (n - 0.5) * p }')
  ffmpeg -loglevel error -y -f lavfi -i \
    "aevalsrc=exprs='if(between(t,$first,$last)*lt(mod(t-$first,$period),0.005),0.8*cos(2*PI*2000*mod(t-$first,$period)),0)':s=44100:c=stereo:d=$length" \
    -c:a libmp3lame -b:a 192k "$out"
}
click_list() {  # click_list FIRST: the event list of the flashes
  awk -v f="$1" -v p="$period" -v n="$clicks" -v lead="$lead" 'BEGIN {
    printf "<eventlist name=\"clicks\" num=\"%d\">\n", n
    for (k = 0; k < n; ++k) printf "<event start=\"%.4f\" length=\"0.1\" vol=\"1\"/>\n", f + k * p + lead
    print "</eventlist>" }'
}
flash_scene='<scene name="avflash" type="Scene01" start="0" length="1000"><effects num="1">
<effect name="avflash" type="effectflash" eventlist="clicks"><params num="2">
<param name="color" r="1" g="1" b="1" a="1"/><param name="blend" src="GL_ONE" dst="GL_ZERO"/>
</params></effect></effects></scene>'

black=$work/black
mkdir "$black"
make_track "$first_black" 26 "$black/tevino.mp3"
{
  echo '<script><eventlists num="2"><eventlist name="always" num="1"><event start="0" length="1000" vol="1"/></eventlist>'
  click_list "$first_black"
  echo '</eventlists><scenes num="2"><scene name="black" type="Scene01" start="0" length="1000"><effects num="1">'
  echo '<effect name="clear" type="effectclearbuffer" eventlist="always"><params num="1">'
  echo '<param name="color" r="0" g="0" b="0" a="1"/></params></effect></effects></scene>'
  echo "$flash_scene"
  echo '</scenes></script>'
} >"$black/script.xml"

plano=$work/plano
mkdir "$plano"
for f in "$src"/data/*; do ln -s "$f" "$plano/"; done
rm "$plano/tevino.mp3" "$plano/script.xml"
make_track "$first_plano" 46 "$plano/tevino.mp3"
python3 - "$src/data/script.xml" "$plano/script.xml" "$(click_list "$first_plano")" "$flash_scene" <<'PY'
import re, sys
source, target, clicks, scene = sys.argv[1:5]
text = open(source).read()
bump = lambda tag: (lambda m: f'<{tag} num="{int(m.group(1)) + 1}"')
text = re.sub(r'<eventlists num="(\d+)"', bump("eventlists"), text, count=1)
text = re.sub(r'<scenes num="(\d+)"', bump("scenes"), text, count=1)
text = text.replace("</eventlists>", clicks + "\n</eventlists>", 1).replace("</scenes>", scene + "\n</scenes>", 1)
open(target, "w").write(text)
PY
"$morun" --check "$black" >/dev/null && "$morun" --check "$plano" >/dev/null

# ---- one run: the recording and its offsets
measure() {  # measure FIXTURE_DIR LABEL OPTIONS...
  local data=$1 label=$2
  shift 2
  local rec=$work/rec.nut err=$work/err.txt
  SDL_AUDIODRIVER=pulseaudio "${pin[@]}" "$morun" --windowed --verbose --data "$data" "$@" 2>"$err" &
  local pid=$!
  local wid=""
  for _ in $(seq 300); do wid=$(xdotool search --name 'morun' 2>/dev/null | head -n1) && [ -n "$wid" ] && break; sleep 0.1; done
  [ -n "$wid" ] || { echo "bench_avsync: no window" >&2; kill "$pid"; return 1; }
  sleep 0.5  # the window placed
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  # The patch: inside the picture near its upper left corner (the window's
  # 4:3 picture fills it), where ScenePlano is mostly dark.
  local x=$((X + WIDTH / 8)) y=$((Y + HEIGHT / 8))
  local try
  for try in 1 2 3; do
    ffmpeg -loglevel error -y -copyts \
      -thread_queue_size 4096 -f x11grab -framerate 250 -video_size ${patch}x${patch} -i "$DISPLAY+$x,$y" \
      -thread_queue_size 4096 -f pulse -sample_rate 44100 -channels 2 -i avsink.monitor \
      -map 0:v -map 1:a -c:v libx264rgb -crf 0 -preset ultrafast -fps_mode:v passthrough -enc_time_base:v -1 \
      -c:a pcm_s16le -f nut "$rec" </dev/null 2>"$work/ffmpeg.txt" &
    local fpid=$!
    sleep 1
    kill -0 "$fpid" 2>/dev/null && break
    grep -q "Cannot open display" "$work/ffmpeg.txt" || { cat "$work/ffmpeg.txt" >&2; kill "$pid"; return 1; }
  done
  wait "$pid" || true
  kill -INT "$fpid"; wait "$fpid" || true
  ffmpeg -loglevel error -copyts -i "$rec" -map 0:v:0 -vf "format=gray,signalstats,metadata=print:file=$work/stats.txt" -f null -
  # The filter prints pts_time rounded: the pts and the stream's time base instead.
  local base
  base=$(ffprobe -v error -select_streams v:0 -show_entries stream=time_base -of csv=p=0 "$rec")
  awk -v base="$base" 'BEGIN { split(base, q, "/"); unit = q[1] / q[2] }
    / pts:/ { split($0, a, " pts:"); split(a[2], c, " "); t = c[1] * unit }
    /YAVG=/ { split($0, b, "="); printf "%.6f,%s\n", t, b[2] }' "$work/stats.txt" >"$work/frames.csv"
  ffprobe -v error -select_streams a:0 -show_entries packet=pts_time,size -of csv=p=0 "$rec" |
    awk -F, '{ printf "%s,%d\n", $1, $2 / 4 }' >"$work/packets.csv"
  ffmpeg -loglevel error -y -i "$rec" -map 0:a:0 -f s16le -c:a pcm_s16le "$work/audio.raw"
  echo "$label: $(grep -m1 'sound through' "$err" | sed 's/^morun: //')"
  python3 bench/avsync_analyse.py "$work/frames.csv" "$work/packets.csv" "$work/audio.raw" "$clicks" >"$work/offsets.txt"
  tail -n1 "$work/offsets.txt" | sed "s/^/$label: /"
  # Each click's offset, for the figures over all runs of the fixture.
  sed -n 's/^click [0-9]*: \([-+][0-9.]*\) ms$/\1/p' "$work/offsets.txt" >>"$work/pooled-$fixture.txt"
}

for fixture in "${fixtures[@]}"; do
  for run in $(seq "$runs"); do
    case $fixture in
      black) measure "$black" "black, run $run" "$@" ;;
      plano) measure "$plano" "plano 1280x960, run $run" "$@" ;;
      *) echo "bench_avsync: unknown fixture $fixture" >&2; exit 2 ;;
    esac
  done
  # Over every click of the fixture's runs: a run's own sd leaves out how
  # far the runs' means lie apart.
  if [ "$runs" -gt 1 ]; then
    python3 - "$work/pooled-$fixture.txt" "$fixture" "$runs" <<'PY'
import statistics, sys
offsets = [float(line) for line in open(sys.argv[1]) if line.strip()]
if len(offsets) >= 2:
    print(f"{sys.argv[2]}, {sys.argv[3]} runs pooled: {len(offsets)} clicks: mean {statistics.mean(offsets):+.1f} ms, "
          f"sd {statistics.stdev(offsets):.1f}, range {min(offsets):+.1f} to {max(offsets):+.1f} ms")
PY
  fi
done
