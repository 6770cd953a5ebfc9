#!/usr/bin/env bash
# Two displays, as SDL sees them on a virtual X server with two screens (a
# 640 x 480 and a 1024 x 768 one): --list-displays names both, --display N
# centres the window on display N's bounds (read back from X) and a display
# that is not there is one line and exit 2. Both screens start at (0, 0), so
# SDL, which takes the screen of a window from where its middle lies, opens
# every window on the first screen: a window centred on the larger display
# is what tells the two apart. Each step waits for a condition with a limit.
# Arguments: the program, the source folder.
set -u
export SDL_AUDIODRIVER=dummy  # no sound card needed: the dummy driver's one device
morun=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$2" && pwd)
# shellcheck source=../support/e2e.sh
source "$src/tests/support/e2e.sh"
limit=120
x_work
virtual_display "$work" -screen 0 640x480x24 -screen 1 1024x768x24

"$morun" --list-displays >"$work/list.txt" 2>"$work/err.txt"
code=$?
if [ "$code" -ne 0 ] || [ "$(wc -l <"$work/list.txt")" -ne 2 ] ||
    ! grep -q '^0: .*, 640x480 at (0, 0)$' "$work/list.txt" || ! grep -q '^1: .*, 1024x768 at (0, 0)$' "$work/list.txt"; then
    echo "FAIL: --list-displays (exit $code):"; sed 's/^/    /' "$work/list.txt" "$work/err.txt"; fail=1
else
    echo "ok: --list-displays names both"
fi

# on_display N WIDTH HEIGHT: the calibration window (no production needed)
# with --display N is centred in WIDTH x HEIGHT and fits in it.
on_display() {
    local n=$1 width=$2 height=$3
    (cd "$work" && exec "$morun" --calibrate --windowed --display "$n") >/dev/null 2>"$work/err.txt" &
    local pid=$!
    if ! wait_for xdotool search --name 'calibrate' >/dev/null; then
        echo "FAIL: --display $n: never showed its window"; sed 's/^/    /' "$work/err.txt"
        kill -KILL "$pid"; wait "$pid"; fail=1; return
    fi
    # The position once the window is mapped where it was asked to be.
    local X=-1 Y=-1 WIDTH=0 HEIGHT=0 geometry
    centred() {
        geometry=$(xdotool search --name 'calibrate' getwindowgeometry --shell %1 2>/dev/null) || return 1
        eval "$geometry"
        [ "$WIDTH" -le "$width" ] && [ "$HEIGHT" -le "$height" ] &&
            [ "$X" -eq $(((width - WIDTH) / 2)) ] && [ "$Y" -eq $(((height - HEIGHT) / 2)) ]
    }
    if wait_for centred; then
        echo "ok: --display $n: ${WIDTH}x${HEIGHT} at ($X, $Y), centred in ${width}x${height}"
    else
        echo "FAIL: --display $n: ${WIDTH}x${HEIGHT} at ($X, $Y), not centred in ${width}x${height}"; fail=1
    fi
    kill -TERM "$pid"
    wait "$pid"
}
on_display 0 640 480
on_display 1 1024 768

"$morun" --windowed --calibrate --display 2 >/dev/null 2>"$work/err.txt"
code=$?
if [ "$code" -ne 2 ] || [ "$(cat "$work/err.txt")" != "morun: no display 2; there are 2 (see --list-displays)" ]; then
    echo "FAIL: --display 2: exit $code:"; sed 's/^/    /' "$work/err.txt"; fail=1
else
    echo "ok: --display 2 is not there"
fi
exit $fail
