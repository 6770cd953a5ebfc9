#!/usr/bin/env bash
# --loop over many turns: the bundled production (every scene and effect
# built, every picture uploaded, at each start) over a track of a fraction of
# a second, started again 50 times, then ended by a real SIGTERM. What the
# process holds (open files, threads, GL textures) is the same at the last
# start as at the first, its heap in use too, and its resident memory once
# the allocators have settled. Every wait is for a condition, with a limit.
# Arguments: the program, the source folder.
set -u
morun=$1
src=$(cd "$2" && pwd)
# shellcheck source=../support/e2e.sh
source "$src/tests/support/e2e.sh"
limit=300
loops=${MORUN_LOOPS:-50}
# One 640 x 480 picture kept per turn would grow both by 60 MB.
max_heap_growth_mb=1
max_resident_growth_mb=16
settled=11
work=$(mktemp -d)
trap '[ -n "${MORUN_KEEP:-}" ] && cp "$work/err.txt" "$MORUN_KEEP"; rm -rf "$work"' EXIT
for tool in ffmpeg; do
    if ! command -v "$tool" >/dev/null; then echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; fi
done

data=$work/data
mkdir -p "$data"
for f in "$src"/data/*; do ln -s "$f" "$data/"; done
rm "$data/tevino.mp3"
# 0.3 s of a quiet tone, in the device's format.
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.3" -ac 2 \
    -c:a libmp3lame -b:a 128k "$data/tevino.mp3" || { echo "FAIL: cannot make the short track"; exit 1; }

err=$work/err.txt
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$morun" --loop --windowed --verbose --data "$data" 2>"$err" &
pid=$!
last=$((loops + 1))  # the line of the 50th start again
if ! wait_for grep -q "^morun: loop $last:" "$err"; then
    echo "FAIL: never got to loop $last"; tail -5 "$err" | sed 's/^/    /'
    kill -KILL "$pid"; wait "$pid"; exit 1
fi
kill -TERM "$pid"
wait_for bash -c "! kill -0 $pid 2>/dev/null"
wait "$pid"
code=$?
if [ "$code" -ne 143 ]; then echo "FAIL: exit code $code after SIGTERM, expected 143"; fail=1; fi

# "morun: loop N: resident R MB, heap H MB, F open files, T threads, G GL textures"
field() {
    grep "^morun: loop $1:" "$err" | head -n1 |
        sed -E "s/.*resident ([0-9.]+) MB, heap ([0-9.]+) MB, ([0-9]+) open files, ([0-9]+) threads, ([0-9]+) GL textures/\\$2/"
}
for what in "3 open files" "4 threads" "5 GL textures"; do
    n=${what%% *}
    name=${what#* }
    first=$(field 2 "$n")
    final=$(field "$last" "$n")
    if [ -z "$first" ] || [ "$first" != "$final" ]; then
        echo "FAIL: $name: '$first' at loop 2, '$final' at loop $last"; fail=1
    else
        echo "ok: $name: $first at loop 2 and at loop $last"
    fi
done
# grows MB FROM TO LIMIT: true when the figure grew by more than LIMIT MB.
grows() { awk -v a="$(field "$2" "$1")" -v b="$(field "$3" "$1")" -v m="$4" 'BEGIN { exit !(b - a > m) }'; }
# lowest N FROM TO: the lowest figure N (2: the heap) of the starts FROM..TO.
lowest() {
    for ((i = $2; i <= $3; ++i)); do field "$i" "$1"; done | sort -g | head -n1
}
if [ -n "${ASAN_OPTIONS:-}" ]; then
    # Under AddressSanitizer freed blocks wait in its quarantine and its own
    # records of where blocks were made grow with the run, so neither figure
    # is the program's; LeakSanitizer checks the heap at the exit instead.
    echo "ok: memory not compared under AddressSanitizer (heap $(field 2 2) MB at loop 2, $(field "$last" 2) MB at loop $last)"
else
    # The heap in use: all that a turn allocates is freed by the next. A
    # start can meet a worker's blocks in flight (on a loaded machine 1 MB
    # more at one start), so the lowest of the first ten starts is held
    # against the lowest of the last ten: a leak raises every start's.
    early=$(lowest 2 2 11)
    late=$(lowest 2 $((last - 9)) "$last")
    if awk -v a="$early" -v b="$late" -v m="$max_heap_growth_mb" 'BEGIN { exit !(b - a > m) }'; then
        echo "FAIL: the heap in use grew from $early MB (lowest of loops 2 to 11) to $late MB (lowest of the last ten)"
        fail=1
    else
        echo "ok: heap in use $early MB (lowest of loops 2 to 11), $late MB (lowest of the last ten)"
    fi
    # Resident memory grows over the first turns, while the allocators settle
    # on the pages a turn needs, and then stays.
    if grows 1 "$settled" "$last" "$max_resident_growth_mb"; then
        echo "FAIL: resident memory grew from $(field "$settled" 1) MB at loop $settled to $(field "$last" 1) MB at loop $last"
        fail=1
    else
        echo "ok: resident memory $(field 2 1) MB at loop 2, $(field "$settled" 1) MB at loop $settled, $(field "$last" 1) MB at loop $last"
    fi
fi
exit $fail
