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
