#!/usr/bin/env bash
# Builds the Windows program and its tests (scripts/build-windows.sh) and runs
# them under Wine on a virtual X display (Xvfb; GL through Wine's opengl32 to
# Mesa's llvmpipe, sound through SDL's dummy driver):
#   * every GoogleTest program of the suite; prints the pass / skip / fail counts
#     and each skipped test's reason
#   * morun.exe --help, --version and bad options: the Linux program's texts and exit codes
#   * morun.exe --capture DIR --every 120 of the bundled production, started
#     from the packed folder in another working directory: every frame's
#     pixels equal the Linux program's capture, channel value for value
# The comparisons take the Linux program from build/ (MORUN_LINUX_BUILD),
# which the README's test command builds. Exit code 0 when everything passes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "${1:-}" != --inside-display ]; then
  ./scripts/build-windows.sh
  packages=(wine64 xvfb xauth ffmpeg)
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    as_root=(); if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
    echo "test-windows: installing: ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside-display
fi

cache=${MORUN_WIN_CACHE:-$HOME/.cache/morun-win}
build=${MORUN_WIN_BUILD:-$root/build-windows}
package=$root/dist/morun-windows
linux=${MORUN_LINUX_BUILD:-$root/build}/morun
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
capture_every=${MORUN_WIN_CAPTURE_EVERY:-120}
test_limit_seconds=1800

export WINEPREFIX=$cache/wineprefix WINEDEBUG=-all
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
work=$(mktemp -d /tmp/morun_wine_XXXXXX)
cleanup() { "$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
"$wine" cmd /c exit >/dev/null 2>&1 || true   # creates the prefix on the first run

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# --- the GoogleTest suite ---------------------------------------------------
passed=0 skipped=0 failed=0
for exe in "$build"/tests/test_*.exe; do
  name=$(basename "$exe" .exe)
  log=$work/$name.log
  start=$(date +%s)
  set +e
  (cd "$build/tests" && timeout "$test_limit_seconds" "$wine" "$exe" --gtest_color=no) >"$log.crlf" 2>&1
  code=$?
  set -e
  tr -d '\r' <"$log.crlf" >"$log"
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n1)
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log" | tail -n1)
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n1)
  passed=$((passed + ${p:-0})); skipped=$((skipped + ${s:-0})); failed=$((failed + ${f:-0}))
  echo "$name: ${p:-0} passed, ${s:-0} skipped, ${f:-0} failed ($(( $(date +%s) - start )) s)"
  # Each skipped test with the reason it gave.
  awk '/: Skipped$/ { getline why; reason = why }
       /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { print "    skipped " $4 ": " reason }' "$log"
  if [ "$code" -ne 0 ] && [ -n "$p" ] && [ -z "$f" ] && [ "$code" -ge 128 ] &&
     grep -q '^\[==========\] .* ran\.' "$log"; then
    # Every test ran and passed and the summary is out; the process was
    # ended by a signal while Wine tore it down.
    echo "    note: $name ended by signal $((code - 128)) after its summary"
  elif [ "$code" -ne 0 ] || [ -z "$p" ]; then
    # Each failed test's own output, from its start to its verdict (what
    # the assertions printed: the values and the program's log); the log's
    # end where no test failed (a crash, a time-out).
    failedOutput=$(awk '/^\[ RUN      \]/ { block = $0; next }
         block != "" { block = block "\n" $0 }
         /^\[  FAILED  \] [A-Za-z].* \([0-9]+ ms\)$/ { print block; block = "" }
         /^\[       OK \]/ { block = "" }' "$log")
    cp "$log" "$build/$name.wine.log"
    # Tests that failed once run again, alone: a test that then passes is
    # reported with its first failure and does not fail the suite (one
    # failed once under Wine in CI and passed in every run since).
    names=$(sed -n 's/^\[  FAILED  \] \([A-Za-z][A-Za-z0-9_./]*\) ([0-9]* ms)$/\1/p' "$log" | paste -sd: -)
    passedAgain=no
    if [ -n "$names" ] && [ "${f:-0}" -gt 0 ]; then
      set +e
      (cd "$build/tests" && timeout "$test_limit_seconds" "$wine" "$exe" --gtest_color=no --gtest_filter="$names") \
        >"$log.again" 2>&1
      set -e
      # Judged by its summary: Wine may end the process by a signal after it.
      if grep -q '^\[  PASSED  \] ' "$log.again" && ! grep -q '^\[  FAILED  \]' "$log.again"; then
        passedAgain=yes
      fi
    fi
    if [ "$passedAgain" = yes ]; then
      echo "    note: $name: ${f} test(s) failed once and passed when run again; the first run said:"
      passed=$((passed + f)); failed=$((failed - f))
    else
      fail "$name exited with $code"
    fi
    if [ -z "$failedOutput" ]; then failedOutput=$(tail -n 20 "$log"); fi
    printf '%s\n' "$failedOutput" | head -n 80 | sed 's/^/    /'
  fi
done
echo "GoogleTest under Wine: $passed passed, $skipped skipped, $failed failed"
[ "$failed" -eq 0 ] || failures=$((failures + 1))

# --- the program: options ---------------------------------------------------
# check NAME EXPECTED_CODE ARGS...: the exit code, and the text the Linux program prints.
check() {
  local name=$1 expected=$2; shift 2
  set +e
  (cd "$package" && "$wine" ./morun.exe "$@") >"$work/win.out" 2>&1
  local code=$?
  set -e
  tr -d '\r' <"$work/win.out" >"$work/win.txt"
  if [ "$code" -ne "$expected" ]; then fail "$name: exit code $code, expected $expected"; sed 's/^/    /' "$work/win.txt"; return; fi
  if [ -x "$linux" ]; then
    "$linux" "$@" >"$work/linux.txt" 2>&1 || true
    if ! cmp -s "$work/win.txt" "$work/linux.txt"; then
      fail "$name: the text differs from the Linux program's"; diff "$work/linux.txt" "$work/win.txt" | head -n 20
      return
    fi
  fi
  ok "$name"
}
check "--help" 0 --help
check "--version" 0 --version
check "unknown option" 2 --bogus
check "bad value" 2 --capture frames --fps -1

# --- the program: the bundled production captured ------------------------------
start=$(date +%s)
set +e
# Started from another folder: the packed program finds data/ beside itself.
(cd "$work" && "$wine" "$package/morun.exe" --capture "$work/win" --every "$capture_every") >"$work/capture.log" 2>&1
code=$?
set -e
echo "Windows capture: $(( $(date +%s) - start )) s"
if [ "$code" -ne 0 ]; then
  fail "capture: exit code $code"; tail -n 5 "$work/capture.log" | sed 's/^/    /'
elif [ ! -x "$linux" ]; then
  echo "capture: not compared (no Linux program at $linux; build it with the README's test command)"
else
  "$linux" --data "$root/data" --capture "$work/linux" --every "$capture_every" >/dev/null 2>&1
  frames=$(cd "$work/linux" && ls)
  if [ "$frames" != "$(cd "$work/win" && ls)" ]; then
    fail "capture: the Windows program wrote other frames than the Linux one"
  else
    # Both programs compute every sine and cosine of the drawing with the
    # same code (gfx/Trig), so not one channel value may differ.
    exact=0 differing=0
    for f in $frames; do
      ffmpeg -v error -y -i "$work/linux/$f" -f rawvideo -pix_fmt rgb24 "$work/a.raw"
      ffmpeg -v error -y -i "$work/win/$f" -f rawvideo -pix_fmt rgb24 "$work/b.raw"
      values=$(cmp -l "$work/a.raw" "$work/b.raw" | wc -l || true)
      if [ "$values" -eq 0 ]; then exact=$((exact + 1))
      else differing=$((differing + 1)); echo "    $f: $values channel values differ"; fi
    done
    echo "capture: $exact frames equal to the Linux capture, $differing different"
    if [ "$differing" -eq 0 ]; then ok "capture: the Linux capture's frames"
    else fail "capture: $differing frames differ from the Linux capture"; fi
  fi
fi

if [ "$failures" -ne 0 ]; then echo "test-windows: $failures checks failed"; exit 1; fi
echo "test-windows: everything passed"
