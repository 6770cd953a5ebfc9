#!/usr/bin/env bash
# --calibrate with real X input on its own virtual display, from a folder
# without any production: + / - taps (the main keyboard's and the keypad's)
# move the offset by 5 ms, each change on stderr; Escape ends it with exit
# code 0 and the option to use on stdout; SIGTERM ends it too (143), with
# the same line. Each step waits for a condition with a limit.
# Arguments: the program, the source folder.
set -u
export SDL_AUDIODRIVER=dummy  # no sound card needed: the dummy driver's one device
morun=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$(cd "$2" && pwd)
# shellcheck source=../support/e2e.sh
source "$src/tests/support/e2e.sh"
limit=120
x_work
virtual_display "$work" -screen 0 1280x1024x24

# calibrate NAME EXPECTED_CODE FINAL_LINE OPTIONS... -- ACTIONS...
# An action is a key list for xdotool, or TERM; after each key list the run
# waits for the offset line it leads to (given as "=+10").
calibrate() {
    local name=$1 expected=$2 final=$3
    shift 3
    local options=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    local out=$work/out.txt err=$work/err.txt
    (cd "$work" && exec "$morun" --calibrate --windowed "${options[@]}") >"$out" 2>"$err" &
    local pid=$!
    # (a run that ended without its window fails at once)
    if ! wait_for bash -c "xdotool search --name 'calibrate' >/dev/null || ! kill -0 $pid 2>/dev/null" ||
        ! kill -0 "$pid" 2>/dev/null || ! wait_for grep -q 'offset' "$err"; then
        echo "FAIL: $name: never showed its window"; sed 's/^/    /' "$err"; kill -KILL "$pid"; wait "$pid"; fail=1; return
    fi
    for action in "$@"; do
        case $action in
            =*) if ! wait_for grep -qx "morun: offset ${action#=} ms" "$err"; then
                    echo "FAIL: $name: no line for ${action#=} ms"; sed 's/^/    /' "$err"; fail=1
                fi ;;
            TERM) kill -TERM "$pid" ;;
            *) # shellcheck disable=SC2086
               xdotool search --name 'calibrate' windowfocus %1 key $action ;;
        esac
    done
    if ! wait_for bash -c "! kill -0 $pid 2>/dev/null"; then
        echo "FAIL: $name: still running"; kill -KILL "$pid"; wait "$pid"; fail=1; return
    fi
    wait "$pid"
    local code=$?
    if [ "$code" -ne "$expected" ]; then
        echo "FAIL: $name: exit code $code, expected $expected"; sed 's/^/    /' "$err"; fail=1
    elif [ "$(cat "$out")" != "$final" ]; then
        echo "FAIL: $name: stdout '$(cat "$out")', expected '$final'"; fail=1
    else
        echo "ok: $name"
    fi
}

calibrate "+ and - then Escape" 0 "use --av-offset 5" -- \
    "plus plus plus" "=+15" "minus" "=+10" "KP_Subtract" "=+5" "Escape"
calibrate "from a given offset, SIGTERM" 143 "use --av-offset -15" --av-offset -20 -- \
    "=-20" "KP_Add" "=-15" "TERM"
exit $fail
