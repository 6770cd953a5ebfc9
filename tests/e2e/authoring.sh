#!/usr/bin/env bash
# The authoring mode under real X input on its own virtual display: the
# timeline strip shown and hidden (read back from the display), a click on
# it seeks, a drag sets the loop, the wheel zooms, and a cue recorded by
# holding Enter goes into script.xml as one line, an overlapping one is
# refused and Ctrl+Z takes the recorded one back. The run is paused around
# every step that reads t, so t is exact and nothing depends on the
# machine's speed: each step waits for a line on stderr within a limit.
# Arguments: the program, the source folder.
set -u
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset SDL_VIDEODRIVER  # the X display below, whatever the caller had
morun=$1
src=$(cd "$2" && pwd)
# shellcheck source=../support/e2e.sh
source "$src/tests/support/e2e.sh"
limit=120
for tool in Xvfb xdotool ffmpeg ffprobe; do
    if ! command -v "$tool" >/dev/null; then echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; fi
done

work=$(mktemp -d)
xpid=
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; sed 's/^/    /' "$err" | tail -8; exit 1; }

# A blue picture under three strip rows (one scene, two lists), 120 BPM.
prod=$work/production
mkdir -p "$prod"
ln -s "$src/data/tevino.mp3" "$prod/tevino.mp3"
cat >"$prod/script.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<script bpm="120" beat-offset="0.5">
  <eventlists num="2">
    <eventlist name="always" num="1">
      <event start="0" length="1000" vol="1"/>
    </eventlist>
    <eventlist name="hits" num="2">
      <event start="20.000" length="0.500" vol="1.00"/>
      <event start="150.000" length="0.500" vol="0.50"/>
    </eventlist>
  </eventlists>
  <scenes num="1">
    <scene name="blue" type="Scene01" start="0" length="1000">
      <effects num="1">
        <effect name="fill" type="effectclearbuffer" eventlist="always">
          <params num="1"><param name="color" r="0" g="0" b="1" a="1"/></params>
        </effect>
      </effects>
    </scene>
  </scenes>
</script>
XML
cp "$prod/script.xml" "$work/original.xml"

fd_file=$work/display
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$fd_file" </dev/null >/dev/null 2>&1 &
xpid=$!
wait_for test -s "$fd_file" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$fd_file")"

err=$work/err.txt
"$morun" --dev --windowed --data "$prod" 2>"$err" &
pid=$!
wait_for xdotool search --name 'morun' >/dev/null || fail "no window"
wid=$(xdotool search --name 'morun' | head -n1)
wait_for grep -q ' fps' "$err" || fail "no frame drawn"
xdotool windowfocus --sync "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y, WIDTH, HEIGHT
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window of ${WIDTH}x$HEIGHT, 640x480 expected"

# The strip: 2 + 9 + 16 + 3 rows of 8 + 2 = 53 picture units high, the
# time area from x 86 to 636 over t from 0 to the track's length + 0.2.
whole=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$src/data/tevino.mp3" |
    awk '{ printf "%.4f", $1 + 0.2 }')
row=470  # a window row on the strip
t_at() { awk -v x="$1" -v from="${2:-0}" -v span="${3:-$whole}" 'BEGIN { printf "%.4f", from + (x + 0.5 - 86) / 550 * span }'; }

lines() { wc -l <"$err"; }
# Waits for a paused line after line $1 whose t is not $2; sets $t.
wait_paused() {
    local after=$1 not=${2:-none}
    for _ in $(seq 1 $((limit * 10))); do
        t=$(tail -n +"$((after + 1))" "$err" | grep -o 'paused at t [0-9.]*' | tail -n1 | awk '{ print $4 }')
        [ -n "$t" ] && [ "$t" != "$not" ] && return 0
        sleep 0.1
    done
    fail "no paused status line after line $after"
}
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !((a - b) <= d && (b - a) <= d) }'; }
# The picture's window read back from the display, cut to x, y, w, h
# (window pixels from the top-left) and averaged: "r g b".
window_mean() {
    ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size 640x480 -i "$DISPLAY+$X,$Y" -frames:v 1 \
        -vf "crop=$3:$4:$1:$2,scale=1:1:flags=area" -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | awk '{ print $1, $2, $3 }'
}
# The strip's part below its ruler: window rows 430 to 478.
strip_mean() { window_mean 0 430 640 49; }
blue_of() { awk '{ print $3 }' <<<"$1"; }
# The blue of one pixel on the strip (window x 320, row 450).
centre_blue() { blue_of "$(window_mean 320 450 1 1)"; }
blue_below() { [ "$(centre_blue)" -lt "$1" ]; }
blue_at_least() { [ "$(centre_blue)" -ge "$1" ]; }
# Whether a line after line $1 of stderr matches the pattern $2.
said_after() { tail -n +"$(($1 + 1))" "$err" | grep -q -e "$2"; }

mark=$(lines)
xdotool key space
wait_paused "$mark"
shown_before=$(strip_mean)
[ "$(blue_of "$shown_before")" -ge 250 ] || fail "the picture is not blue before the strip: $shown_before"

# T shows the strip: the region darkens under it.
xdotool key t
wait_for blue_below 200 || fail "the strip did not show"
shown=$(strip_mean)
[ "$(blue_of "$shown")" -lt 150 ] || fail "the strip's region is still blue: $shown"
echo "ok: T shows the strip (region mean $shown_before -> $shown)"

# A click seeks to the t under the pointer.
mark=$(lines)
xdotool mousemove --window "$wid" 361 "$row" click 1
wait_paused "$mark" "$t"
expected=$(t_at 361)
near "$t" "$expected" 0.3 || fail "the click at x 361 seeked to t $t, expected $expected"
t0=$t
echo "ok: a click seeks (t $t0, expected $expected)"

# A drag from x 200 to 300 loops that span.
mark=$(lines)
xdotool mousemove --window "$wid" 200 "$row" mousedown 1 mousemove --window "$wid" 250 "$row" \
    mousemove --window "$wid" 300 "$row" mouseup 1
wait_for said_after "$mark" 'loop [0-9.]*-[0-9.]*' || fail "no loop after the drag"
loop=$(tail -n +"$((mark + 1))" "$err" | grep -o 'loop [0-9.]*-[0-9.]*' | tail -n1 | cut -d' ' -f2)
near "${loop%-*}" "$(t_at 200)" 0.3 && near "${loop#*-}" "$(t_at 300)" 0.3 ||
    fail "the drag looped $loop, expected $(t_at 200)-$(t_at 300)"
echo "ok: a drag sets the loop ($loop)"
xdotool key l

# The wheel zooms around the pointer: ten notches in over x 361, then a
# click further right lands where the zoomed span puts it.
xdotool mousemove --window "$wid" 361 "$row" click --repeat 10 4
span=$(awk -v w="$whole" 'BEGIN { printf "%.4f", w * 0.8 ^ 10 }')
from=$(awk -v t="$t0" -v w="$span" 'BEGIN { printf "%.4f", t - (361.5 - 86) / 550 * w }')
expected=$(t_at 471 "$from" "$span")
mark=$(lines)
xdotool mousemove --window "$wid" 471 "$row" click 1
wait_paused "$mark" "$t0"
near "$t" "$expected" 0.1 || fail "after zooming the click seeked to t $t, expected $expected"
echo "ok: the wheel zooms (t $t, expected $expected)"

# Tab selects the second list; Enter held from a paused t0 through a
# stretch of playing to a paused t1 records [t0, t1).
mark=$(lines)
xdotool key Tab
xdotool mousemove --window "$wid" 361 "$row" click 1
wait_paused "$mark" "$t"
t0=$t
tail -n +"$((mark + 1))" "$err" | grep -q 'cues: hits' || fail "Tab did not select the list \"hits\""
record() {  # holds Enter from the paused t through half a second of t; sets t0, t1
    local mark
    mark=$(lines)
    xdotool keydown Return key space
    wait_for said_after "$mark" '^morun: t ' || fail "did not play on"
    mark=$(lines)
    xdotool key space
    wait_paused "$mark"
    t1=$t
    mark=$(lines)
    xdotool keyup Return
    wait_for said_after "$mark" 'recorded' || fail "no line after Enter"
    said=$(tail -n +"$((mark + 1))" "$err" | grep -m1 -e 'recorded')
}
mark=$(lines)
record
written=$(grep -vxF -f "$work/original.xml" "$prod/script.xml" | grep -o 'start="[0-9.]*" length="[0-9.]*"')
start=$(sed 's/start="\([0-9.]*\)".*/\1/' <<<"$written")
length=$(sed 's/.*length="\([0-9.]*\)".*/\1/' <<<"$written")
near "$start" "$t0" 0.006 && near "$(awk -v s="$start" -v l="$length" 'BEGIN { print s + l }')" "$t1" 0.006 ||
    fail "recorded $written for the press from $t0 to $t1 ($said)"
# One line more, after the event at 20 s, and the list's count 2 -> 3.
expected_diff="7c7
<     <eventlist name=\"hits\" num=\"2\">
---
>     <eventlist name=\"hits\" num=\"3\">
8a9
>       <event $written vol=\"1.00\"/>"
[ "$(diff "$work/original.xml" "$prod/script.xml")" = "$expected_diff" ] ||
    fail "script.xml changed beyond the one line and the count: $(diff "$work/original.xml" "$prod/script.xml")"
cmp -s "$work/original.xml" "$prod/script.xml~" || fail "script.xml~ is not the file before the cue"
wait_for said_after "$mark" 'reloaded' || fail "the recorded script was not reloaded"
cp "$prod/script.xml" "$work/recorded.xml"
echo "ok: Enter held from t $t0 to $t1 recorded $written, the rest byte for byte"

# The same press again overlaps it: refused, nothing written.
xdotool mousemove --window "$wid" 361 "$row" click 1
record
grep -q 'not recorded into "hits": .*overlaps' <<<"$said" || fail "an overlapping cue was not refused: $said"
cmp -s "$work/recorded.xml" "$prod/script.xml" || fail "the refused cue changed script.xml"
echo "ok: an overlapping cue is refused ($said)"

# Ctrl+Z gives the file before the cue back.
mark=$(lines)
xdotool key ctrl+z
wait_for said_after "$mark" 'removed the event' || fail "Ctrl+Z said nothing"
cmp -s "$work/original.xml" "$prod/script.xml" || fail "Ctrl+Z did not restore script.xml"
cmp -s "$work/recorded.xml" "$prod/script.xml~" || fail "script.xml~ is not the file before the undo"
echo "ok: Ctrl+Z restores script.xml"

# T again hides the strip: the region is the picture's blue again.
xdotool key t
wait_for blue_at_least 250 || fail "the strip did not hide"
hidden=$(strip_mean)
[ "$hidden" = "$shown_before" ] || fail "the strip's region after T again is $hidden, $shown_before before"
echo "ok: T again hides the strip"

xdotool key Escape
wait_for bash -c "! kill -0 $pid 2>/dev/null" || fail "Escape did not end the run"
wait "$pid"
code=$?
pid=
[ "$code" = 0 ] || fail "exit code $code"
exit 0
