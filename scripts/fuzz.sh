#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#
#   scripts/fuzz.sh [seconds-per-target]      (default 60)
#
# Seeds are the test fixtures, the shared sample files and the bundled
# production, copied into a temporary folder at run time. Any finding (crash,
# sanitizer report, leak, timeout, memory beyond the limit) fails the script;
# the input that caused it is kept in build-fuzz/findings/ for a regression
# fixture. Environment: MORUN_SHARED_DIR (default ../shared, else the one
# build/ was configured with), FUZZ_BUILD_DIR
# (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shared=${MORUN_SHARED_DIR:-$root/../shared}
if [ ! -d "$shared" ] && [ -f build/CMakeCache.txt ]; then
  # The folder the normal build was configured with.
  shared=$(sed -n 's/^MORUN_SHARED_DIR:PATH=//p' build/CMakeCache.txt)
fi
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

work=$(mktemp -d /tmp/morun_fuzz_XXXXXX)
trap 'rm -rf "$work" /tmp/morun_fuzz_script_*' EXIT
findings="$build/findings"
mkdir -p "$findings"

# seed TARGET FILE...: copies the files that exist into the target's corpus.
seed() {
  local target=$1; shift
  mkdir -p "$work/$target"
  local f
  for f in "$@"; do
    [ -f "$f" ] && cp "$f" "$work/$target/" || true
  done
}
shopt -s nullglob nocaseglob
seed fuzz_tga "$shared"/samples/tga/* "$root"/tests/fixtures/*/*.tga "$root"/data/*.tga
seed fuzz_ase_scene "$shared"/samples/ase/* "$root"/tests/fixtures/*/*.ase "$root"/data/*.ase
seed fuzz_ase_path "$shared"/samples/ase/* "$root"/tests/fixtures/*/*.ase "$root"/data/*.ase
seed fuzz_script "$root"/tests/fixtures/*/*.xml "$root"/data/*.xml
seed fuzz_mp3 "$shared"/samples/mp3/* "$root"/tests/fixtures/*/*.mp3 "$root"/tests/fixtures/*/*.wav
shopt -u nullglob nocaseglob

# Per target: the longest input tried. Text readers get room for long lines
# and many blocks; the MP3 decoder gets a few hundred frames.
declare -A maxlen=([fuzz_tga]=300000 [fuzz_ase_scene]=200000 [fuzz_ase_path]=100000
                   [fuzz_script]=50000 [fuzz_mp3]=200000)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The script target never opens a window or an audio device, but SDL is
# linked: keep it away from any real display or sound card.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

status=0
for target in fuzz_tga fuzz_ase_scene fuzz_ase_path fuzz_script fuzz_mp3; do
  if [ ! -x "$build/$target" ]; then
    echo "fuzz: $target not built (its reader is not in this tree), skipped"
    continue
  fi
  mkdir -p "$work/$target"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  echo "fuzz: $target for ${seconds}s ($(ls "$work/$target" | wc -l) seeds)"
  if ! "$build/$target" "$work/$target" "${dict[@]}" \
        -max_total_time="$seconds" -max_len="${maxlen[$target]}" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        >"$work/$target.log" 2>&1; then
    echo "fuzz: $target FOUND A FAULT; input kept in $findings/"
    tail -n 60 "$work/$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$target.log" | sed "s/^/fuzz: $target /"
  fi
done
exit $status
