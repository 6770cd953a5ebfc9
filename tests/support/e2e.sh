# Helpers of the end-to-end scripts in tests/e2e (sourced). They wait for
# conditions, never for fixed times: `limit` (seconds) bounds each wait.

# The script's verdict: each failed check sets it to 1; the script ends with
# `exit $fail`.
fail=0

# wait_for COMMAND...: true once the command succeeds, false after the limit.
wait_for() {
    for _ in $(seq 1 $((limit * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
now() { date +%s.%N; }
# Seconds since a time from `now`, for the report.
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
# need_tools TOOL...: ends the script at once, naming the first one missing.
need_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null && continue
        echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"
        exit 1
    done
}
# x_work: a script that drives a window through X needs Xvfb and xdotool;
# its files go in a temporary folder `work`, removed with its virtual display
# (if one was started) when the script ends.
x_work() {
    need_tools Xvfb xdotool
    work=$(mktemp -d)
    xpid=""
    trap '[ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
}
# virtual_display FOLDER XVFB_OPTIONS...: a virtual X display of a free
# number (Xvfb writes it into FOLDER/display) as DISPLAY, for SDL's X driver
# whatever the caller had; its process in xpid, to end with the script.
virtual_display() {
    local folder=$1
    shift
    Xvfb -displayfd 3 "$@" -nolisten tcp 3>"$folder/display" </dev/null >/dev/null 2>&1 &
    xpid=$!
    wait_for test -s "$folder/display" || { echo "FAIL: Xvfb did not start"; exit 1; }
    export DISPLAY=":$(head -n1 "$folder/display")"
    unset SDL_VIDEODRIVER
}
