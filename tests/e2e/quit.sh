#!/usr/bin/env bash
# Quitting the real program with real input, on its own virtual X display:
# an Escape tap (press and release back to back, `xdotool key Escape`) while
# loading and while playing, in fullscreen, a window, low resolution, the
# display's own 640 x 480 mode and the authoring mode; SIGINT and SIGTERM to
# a live run. Nothing here depends on the machine's speed: each step waits
# for a condition (a window, a line on stderr) with a generous limit, and a
# run that does not end within its limit fails.
# Arguments: the program, the source folder.
set -u
# The environment this test needs, whatever the caller's: windows on the X
# display xdotool talks to (an inherited offscreen or wayland driver would
# hide them from it), no sound card.
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY
morun=$1
src=$(cd "$2" && pwd)
# shellcheck source=../support/e2e.sh
source "$src/tests/support/e2e.sh"
limit=120  # seconds for any one wait; the playing runs' track lasts 200 s
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; fi
done

work=$(mktemp -d)
xpids=()
cleanup() {
    for p in "${xpids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of WxH (a free number, as Xvfb finds it); its name in $display.
start_display() {
    # A file of its own: a name reused from an earlier display would still
    # hold that display's number before Xvfb writes the new one.
    local fd_file
    fd_file=$(mktemp "$work/display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp 3>"$fd_file" </dev/null >/dev/null 2>&1 &
    xpids+=($!)
    for _ in $(seq 1 $((limit * 10))); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    display=":$(head -n1 "$fd_file")"
}
# Each run has a display of its own, so nothing one run leaves behind (its
# window's last state) meets the next one.
large=1280x1024
small=640x480  # holds the 640 x 480 mode --mode-switch asks for

# Playing: the bundled 200 s track under one scene, so a run that ends
# within the limit ended because it was told to.
playing=$work/playing
mkdir -p "$playing"
ln -s "$src/data/tevino.mp3" "$playing/tevino.mp3"
echo '<script><scenes num="1"><s name="cube" type="SceneTest" start="0" length="1000"/></scenes></script>' \
    >"$playing/script.xml"
# Loading: 30000 events, each with its 10 ms loading bar, so loading lasts
# far longer than any limit here.
loading=$work/loading
mkdir -p "$loading"
ln -s "$src/data/tevino.mp3" "$loading/tevino.mp3"
{
    echo '<script><eventlists num="1"><l name="many" num="30000">'
    awk 'BEGIN { for (i = 0; i < 30000; ++i) printf "<e start=\"%d\" length=\"1\" vol=\"1\"/>\n", i }'
    echo '</l></eventlists><scenes num="0"/></script>'
} >"$loading/script.xml"

# wait_exit PID: true (exit code in $code) once it ended within the limit.
wait_exit() {
    if wait_for bash -c "! kill -0 $1 2>/dev/null"; then
        wait "$1"
        code=$?
        return 0
    fi
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    code=-1
    return 1
}

# run_quit NAME DISPLAY STAGE EXPECTED_CODE ACTION OPTIONS...
# STAGE: loading (act once the window exists) or playing (once a frame-rate
# line shows frames drawn). ACTION: escape, INT or TERM.
run_quit() {
    local name=$1 size=$2 stage=$3 expected=$4 action=$5
    shift 5
    local try
    # A run whose window never showed on its fresh display (seen once in
    # many runs: the program drew, the window was never found) is tried once
    # more on another display; what it is told to do is never retried.
    for try in 1 2; do
        start_display "$size"
        unready=0
        run_on_display "$name" "$stage" "$expected" "$action" "$@"
        kill "${xpids[-1]}" 2>/dev/null
        wait "${xpids[-1]}" 2>/dev/null
        [ "$unready" = 1 ] && [ "$try" = 1 ] && continue
        break
    done
}
run_on_display() {
    local name=$1 stage=$2 expected=$3 action=$4
    shift 4
    local data=$playing
    [ "$stage" = loading ] && data=$loading
    local err=$work/err.txt
    DISPLAY=$display "$morun" --verbose --data "$data" "$@" 2>"$err" &
    local pid=$!
    local ready=1
    # The window is on this display (and found) in either stage.
    DISPLAY=$display wait_for xdotool search --name 'morun' >/dev/null || ready=0
    if [ "$ready" = 1 ] && [ "$stage" = playing ]; then
        wait_for grep -q -e 'frames/s' -e ' fps' "$err" || ready=0
    fi
    if [ "$ready" = 0 ]; then
        kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
        if [ "$try" = 1 ]; then
            echo "note: $name: never got to $stage on $display; once more on a new display"
            unready=1
            return
        fi
        echo "FAIL: $name: never got to $stage"; sed 's/^/    /' "$err" | tail -5
        fail=1
        return
    fi
    local t0
    t0=$(now)
    case $action in
        # The keyboard's focus on the program's window first: no window
        # manager gives it there.
        escape) DISPLAY=$display xdotool search --name 'morun' windowfocus %1 key Escape ;;
        *) kill -"$action" "$pid" ;;
    esac
    if ! wait_exit "$pid"; then
        echo "FAIL: $name: still running ${limit}s after the $action"; fail=1
        return
    fi
    local took
    took=$(since "$t0")
    if [ "$code" -ne "$expected" ]; then
        echo "FAIL: $name: exit code $code, expected $expected"; sed 's/^/    /' "$err" | tail -5; fail=1
    elif [ "$stage" = loading ] && grep -q 'sound through' "$err"; then
        echo "FAIL: $name: the track was started after a quit during loading"; fail=1
    else
        echo "ok: $name (ended ${took}s after the $action)"
    fi
}

run_quit "Escape tap while loading, fullscreen" "$large" loading 0 escape
run_quit "Escape tap while loading, windowed" "$large" loading 0 escape --windowed
run_quit "Escape tap while playing, fullscreen" "$large" playing 0 escape
run_quit "Escape tap while playing, windowed" "$large" playing 0 escape --windowed
run_quit "Escape tap while playing, low resolution" "$large" playing 0 escape --low-res
run_quit "Escape tap while playing, display mode switched" "$small" playing 0 escape --mode-switch
run_quit "Escape tap while playing, authoring mode" "$large" playing 0 escape --dev
run_quit "Escape tap while playing, authoring mode windowed" "$large" playing 0 escape --dev --windowed
run_quit "SIGINT while loading" "$large" loading 130 INT --windowed
run_quit "SIGINT while playing" "$large" playing 130 INT --windowed
run_quit "SIGTERM while playing, fullscreen" "$large" playing 143 TERM
exit $fail
