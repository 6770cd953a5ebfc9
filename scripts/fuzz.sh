#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them side by side for a bounded time.
#
#   scripts/fuzz.sh [SECONDS] [JOBS]      (defaults 60 s per target, 2 jobs)
#
# JOBS targets run at once (one per core given); each runs SECONDS, so the
# whole run takes SECONDS times the number of rounds (5 targets on 2 jobs: 3).
#
# Corpus: one folder per target under MORUN_FUZZ_CORPUS (default
# ~/.cache/morun-fuzz), kept after the run and grown again by the next one.
# Seeds, read each run besides the corpus: every file of the repository with
# the target's extensions (fixtures at any depth, data/, tests/web/...) and
# the shared samples (MORUN_SHARED_DIR, default ../shared, else the one
# build/ was configured with).
#
# Any finding (crash, sanitizer report, leak, timeout, memory beyond the
# limit) fails the script; the input that caused it is kept in
# FUZZ_BUILD_DIR/findings/ (default build-fuzz) for a regression fixture, and
# each target's log in FUZZ_BUILD_DIR/logs/. At the end a table gives per
# target: executions, coverage (edges, features), corpus files, findings.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
jobs=${2:-2}
case "$seconds$jobs" in
  *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [JOBS]" >&2; exit 2 ;;
esac
[ "$jobs" -ge 1 ] || jobs=1
shared=${MORUN_SHARED_DIR:-$root/../shared}
if [ ! -d "$shared" ] && [ -f build/CMakeCache.txt ]; then
  # The folder the normal build was configured with.
  shared=$(sed -n 's/^MORUN_SHARED_DIR:PATH=//p' build/CMakeCache.txt)
fi
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
corpus=${MORUN_FUZZ_CORPUS:-${XDG_CACHE_HOME:-$HOME/.cache}/morun-fuzz}

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"

# Seeds and the targets' own temporary files live in a folder of this run.
work=$(mktemp -d "${TMPDIR:-/tmp}/morun_fuzz_XXXXXX")
trap 'rm -rf "$work"' EXIT
findings="$build/findings"
logs="$build/logs"
mkdir -p "$findings" "$logs" "$corpus"

targets=(fuzz_tga fuzz_ase_scene fuzz_ase_path fuzz_script fuzz_mp3)
# Per target: the file name pattern of its seeds (find -iregex), and the
# longest input tried. Text readers get room for long lines and many blocks;
# the MP3 decoder gets a few hundred frames.
declare -A pattern=([fuzz_tga]='.*\.tga' [fuzz_ase_scene]='.*\.ase' [fuzz_ase_path]='.*\.ase'
                    [fuzz_script]='.*\.xml' [fuzz_mp3]='.*\.\(mp3\|wav\)')
declare -A maxlen=([fuzz_tga]=300000 [fuzz_ase_scene]=200000 [fuzz_ase_path]=100000
                   [fuzz_script]=50000 [fuzz_mp3]=200000)

# seed TARGET: copies every matching file of the repository (build folders
# and git's own left out) and of the shared samples into the target's seeds.
seed() {
  local target=$1 n=0 f
  mkdir -p "$work/seeds/$target"
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    cp "$f" "$work/seeds/$target/$n-$(basename "$f")"
  done < <(find "$root" \( -path "$root/.git" -o -path "$root/build*" -o -name node_modules \) -prune \
                -o -type f -iregex "${pattern[$target]}" -print0
           [ -d "$shared/samples" ] && find "$shared/samples" -type f -iregex "${pattern[$target]}" -print0)
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The script target never opens a window or an audio device, but SDL is
# linked: keep it away from any real display or sound card.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# run TARGET: one fuzzing session; its exit status is libFuzzer's.
run() {
  local target=$1 dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  mkdir -p "$corpus/$target" "$work/tmp-$target"
  TMPDIR="$work/tmp-$target" "$build/$target" "$corpus/$target" "$work/seeds/$target" "${dict[@]}" \
      -max_total_time="$seconds" -max_len="${maxlen[$target]}" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      >"$logs/$target.log" 2>&1
}

declare -A before
running=0
for target in "${targets[@]}"; do
  if [ ! -x "$build/$target" ]; then
    echo "fuzz: $target not built (its reader is not in this tree), skipped"
    continue
  fi
  seed "$target"
  before[$target]=$(find "$findings" -name "$target-*" | wc -l)
  echo "fuzz: $target for ${seconds}s ($(ls "$work/seeds/$target" | wc -l) seeds," \
       "$(ls "$corpus/$target" 2>/dev/null | wc -l) corpus files)"
  ( s=0; run "$target" || s=$?; echo "$s" >"$work/$target.status" ) &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-16s %12s %8s %9s %8s %9s\n' target executions edges features corpus findings
for target in "${targets[@]}"; do
  [ -f "$work/$target.status" ] || continue
  log="$logs/$target.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  # The last status line of libFuzzer: "#N ... cov: E ft: F corp: ...".
  last=$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(( $(find "$findings" -name "$target-*" | wc -l) - before[$target] ))
  printf '%-16s %12s %8s %9s %8s %9s\n' "$target" "${execs:--}" "${edges:--}" "${features:--}" \
         "$(ls "$corpus/$target" | wc -l)" "$found"
  if [ "$(cat "$work/$target.status")" != 0 ] || [ "$found" -gt 0 ]; then
    echo "fuzz: $target FOUND A FAULT; input kept in $findings/, log $log" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
echo "fuzz: corpus kept in $corpus"
exit $status
