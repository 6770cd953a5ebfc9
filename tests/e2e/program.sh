#!/usr/bin/env bash
# The program itself under a virtual X display: options, an empty production,
# a missing data folder. Arguments: the program, the source folder.
set -u
# The environment this test needs, whatever the caller's: the window on the
# virtual X display, no sound card.
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY
morun=$1
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() {  # check NAME EXPECTED_CODE COMMAND...
    local name=$1 expected=$2; shift 2
    "$@" >"$work/out" 2>&1
    local code=$?
    if [ "$code" -ne "$expected" ]; then
        echo "FAIL: $name: exit code $code, expected $expected"; sed 's/^/    /' "$work/out"
        fail=1
    else
        echo "ok: $name"
    fi
}

check "--help" 0 "$morun" --help
check "--version" 0 "$morun" --version
check "unknown option" 2 "$morun" --bogus
check "bad value" 2 "$morun" --capture "$work" --fps -1

if ! command -v xvfb-run >/dev/null; then echo "FAIL: xvfb-run is missing"; exit 1; fi
empty=$work/empty
mkdir "$empty"
# An empty production: the bar, one frame without music, exit 0.
start=$(date +%s)
check "windowed run on an empty folder" 0 timeout 60 xvfb-run -a "$morun" --windowed --data "$empty"
check "windowed run on a missing folder" 1 timeout 60 xvfb-run -a "$morun" --windowed --no-vsync --data "$empty/none"
elapsed=$(( $(date +%s) - start ))
echo "two runs took ${elapsed}s"

# A display that does not answer, no video driver named: SDL would fall back
# to a driver that shows nothing; the run says so in a line and ends as any
# run whose window cannot be made (exit code 0).
unused=900
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do unused=$((unused + 1)); done
check "windowed run on a display that does not answer" 0 \
    env -u SDL_VIDEODRIVER DISPLAY=":$unused" timeout 60 "$morun" --windowed --data "$empty"
if ! grep -q "^morun: no display answered" "$work/out"; then
    echo "FAIL: no line for the display that does not answer"; sed 's/^/    /' "$work/out"; fail=1
fi

# With a 3-second track the run lasts at least as long as the music (plus
# the 1 s pause of start-up) and ends by itself (within the timeout: how much
# longer it takes depends on the machine's load, so it is not asserted).
src=$2
music=$work/music
mkdir "$music"
cp "$src/tests/fixtures/audio/tone3s.mp3" "$music/tevino.mp3"
start=$(date +%s.%N)
check "windowed run with music" 0 timeout 60 xvfb-run -a "$morun" --windowed --data "$music"
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
if awk -v e="$elapsed" 'BEGIN { exit !(e < 3.5) }'; then
    echo "FAIL: the run with a 3 s track took ${elapsed}s"; fail=1
else
    echo "ok: the run with a 3 s track took ${elapsed}s"
fi
exit $fail
