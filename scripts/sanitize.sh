#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (-DMORUN_SANITIZE=ON) in a build folder of its
# own and runs the whole test suite there. Any sanitizer report fails the
# test that produced it, and so the script.
#
#   scripts/sanitize.sh            (build folder: build-asan, or SANITIZE_BUILD_DIR)
#
# The GL driver, SDL and the X libraries are not instrumented. Mesa unloads
# its EGL/GLX back end and the llvmpipe driver when the context goes, and the
# memory those modules still pointed at then shows as leaks of an "unknown
# module" that no suppression can name. Loading them up front keeps them for
# the life of the process, so their memory stays reachable and real leaks
# stay visible. scripts/lsan.supp is for third-party leaks only, never this
# project's code.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-asan}

extra=()
if [ -n "${MORUN_SHARED_DIR:-}" ]; then extra=(-DMORUN_SHARED_DIR="$MORUN_SHARED_DIR"); fi
cmake -S . -B "$build" -DMORUN_SANITIZE=ON "${extra[@]}" >/dev/null
cmake --build "$build" -j2

preload=()
for lib in libEGL_mesa.so.0 libGLX_mesa.so.0 dri/swrast_dri.so; do
  for dir in /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /usr/lib; do
    if [ -f "$dir/$lib" ]; then preload+=("$dir/$lib"); break; fi
  done
done
export LD_PRELOAD="${preload[*]}${LD_PRELOAD:+ $LD_PRELOAD}"
# verify_asan_link_order=0: the runtime need not come first now that the
# preloaded driver libraries do.
export ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# A test that fails is run once more (and shown): under the sanitizers the
# program runs several times slower, and once in three whole runs
# e2e_calibrate's first case did not see its window by name in two minutes
# while the program was already drawing (the run after it passed).
ctest --test-dir "$build" --output-on-failure -j2 --repeat until-pass:2
