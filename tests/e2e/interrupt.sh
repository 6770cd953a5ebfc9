#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP (the terminal closed) to the real program's
# capture modes: the run stops after the frame being written, keeps every
# frame written (each a whole PNG, no temporary file left), says how many and
# where in one line and exits with 130 / 143 / 129; a cut video is finished
# (ffprobe reads its duration) and its temporary sound file is gone. Each step
# waits for a condition with a generous limit, never for a fixed time.
# Arguments: the program, the source folder.
set -u
morun=$1
src=$(cd "$2" && pwd)
# shellcheck source=../support/e2e.sh
source "$src/tests/support/e2e.sh"
limit=300
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The bundled track under one scene: thousands of frames, so the signal
# always comes while frames are drawn.
data=$work/data
mkdir -p "$data"
ln -s "$src/data/tevino.mp3" "$data/tevino.mp3"
echo '<script><scenes num="1"><s name="cube" type="SceneTest" start="0" length="1000"/></scenes></script>' \
    >"$data/script.xml"

frames_at_least() { [ "$(find "$1" -name '*.png' 2>/dev/null | wc -l)" -ge "$2" ]; }

# interrupt_capture SIGNAL EXPECTED_CODE
interrupt_capture() {
    local signal=$1 expected=$2 out=$work/frames-$1 err=$work/err-$1.txt
    mkdir -p "$work/tmp-$signal"
    TMPDIR=$work/tmp-$signal "$morun" --data "$data" --capture "$out" --fps 30 2>"$err" &
    local pid=$!
    if ! wait_for frames_at_least "$out" 3; then
        echo "FAIL: capture, $signal: no frames written"; kill -KILL "$pid"; wait "$pid"; fail=1; return
    fi
    local t0
    t0=$(now)
    kill -"$signal" "$pid"
    wait_for bash -c "! kill -0 $pid 2>/dev/null"
    wait "$pid"
    local code=$? took
    took=$(since "$t0")
    local frames
    frames=$(find "$out" -name '*.png' | wc -l)
    local line
    line=$(grep 'interrupted' "$err")
    if [ "$code" -ne "$expected" ]; then
        echo "FAIL: capture, $signal: exit code $code, expected $expected"; sed 's/^/    /' "$err" | tail -3; fail=1; return
    fi
    if [ "$(grep -c 'interrupted' "$err")" -ne 1 ] || [[ "$line" != *"wrote $frames frames to $out "* ]]; then
        echo "FAIL: capture, $signal: $frames frames, but the line says: $line"; fail=1; return
    fi
    if [ -n "$(find "$out" -name '*.part')" ]; then
        echo "FAIL: capture, $signal: a temporary file was left"; ls "$out" | tail -3; fail=1; return
    fi
    # Frames 0 to N-1, each ending with the PNG's end chunk.
    local k last
    last=$(printf '%06d.png' $((frames - 1)))
    if [ ! -f "$out/$last" ]; then echo "FAIL: capture, $signal: the frames are not 0 to $((frames - 1))"; fail=1; return; fi
    for f in "$out"/*.png; do
        if ! tail -c 12 "$f" | grep -q IEND; then echo "FAIL: capture, $signal: $f is not whole"; fail=1; return; fi
    done
    echo "ok: capture, $signal: exit $code ${took}s after the signal, $frames whole frames kept"
}

interrupt_capture INT 130
interrupt_capture TERM 143
interrupt_capture HUP 129

# interrupt_video SIGNAL EXPECTED_CODE: a video cut short is finished (ffprobe
# reads its duration) and the track's temporary WAV is removed.
interrupt_video() {
    local signal=$1 expected=$2 video=$work/cut-$1.mp4 err=$work/err-video-$1.txt tmp=$work/tmp-video-$1
    mkdir -p "$tmp"
    TMPDIR=$tmp "$morun" --data "$data" --video "$video" --fps 30 2>"$err" &
    local pid=$!
    if ! wait_for grep -q '^frame ' "$err"; then
        echo "FAIL: video, $signal: no frame drawn"; kill -KILL "$pid"; wait "$pid"; fail=1; return
    fi
    local t0 code took duration
    t0=$(now)
    kill -"$signal" "$pid"
    wait_for bash -c "! kill -0 $pid 2>/dev/null"
    wait "$pid"
    code=$?
    took=$(since "$t0")
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video" 2>&1)
    if [ "$code" -ne "$expected" ]; then
        echo "FAIL: video, $signal: exit code $code"; sed 's/^/    /' "$err" | tail -3; fail=1
    elif ! grep -q 'cut short after' "$err"; then
        echo "FAIL: video, $signal: no line says it was cut short"; sed 's/^/    /' "$err" | tail -3; fail=1
    elif ! awk -v d="$duration" 'BEGIN { exit !(d + 0 > 0) }'; then
        echo "FAIL: video, $signal: ffprobe reads no duration: $duration"; fail=1
    elif [ -n "$(ls -A "$tmp")" ]; then
        echo "FAIL: video, $signal: left in the temporary folder: $(ls "$tmp")"; fail=1
    else
        echo "ok: video, $signal: exit $code ${took}s after the signal, a ${duration}s video, nothing left"
    fi
}

# twice SIGNAL EXPECTED_CODE MODE ARGS...: two signals in quick succession
# (the second ends the program at once) leave no temporary file: no .part
# frame beside the frames, no WAV in the temporary folder.
twice() {
    local signal=$1 expected=$2 mode=$3; shift 3
    local tmp=$work/tmp-twice-$mode err=$work/err-twice-$mode.txt
    mkdir -p "$tmp"
    TMPDIR=$tmp "$morun" --data "$data" "$@" --fps 30 2>"$err" &
    local pid=$!
    if ! wait_for grep -q '^frame ' "$err"; then
        echo "FAIL: $mode, $signal twice: no frame drawn"; kill -KILL "$pid"; wait "$pid"; fail=1; return
    fi
    kill -"$signal" "$pid"; kill -"$signal" "$pid"
    wait_for bash -c "! kill -0 $pid 2>/dev/null"
    wait "$pid"
    local code=$? left
    left=$(find "$work/twice-$mode"* "$tmp" -name '*.part' -o -name 'morun_audio_*' 2>/dev/null)
    if [ "$code" -ne "$expected" ]; then
        echo "FAIL: $mode, $signal twice: exit code $code"; fail=1
    elif [ -n "$left" ]; then
        echo "FAIL: $mode, $signal twice: left behind: $left"; fail=1
    else
        echo "ok: $mode, $signal twice: exit $code, nothing left"
    fi
}
twice TERM 143 capture --capture "$work/twice-capture"

if command -v ffprobe >/dev/null; then
    interrupt_video INT 130
    twice INT 130 video --video "$work/twice-video.mp4"
    interrupt_video HUP 129
else
    echo "FAIL: ffprobe is missing"; fail=1
fi
exit $fail
