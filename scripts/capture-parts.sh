#!/usr/bin/env bash
# One capture split over many processes, or machines, with GNU parallel:
# part I of N draws the I-th of N equal slices of the range (morun --part
# I/N), then the parts are joined. PNG frames need no joining (each part
# writes its own frames, numbered as in the whole capture); a video is
# joined from the parts' segments without re-encoding (each starts on a
# keyframe) and the sound, encoded once over the whole range, muxed in.
#
#   scripts/capture-parts.sh N OUTPUT [morun options...]
#
# OUTPUT is the capture folder, or a video file (its extension chooses the
# format, as with --video). The options are the capture's own (--data,
# --size, --fps, --start, --end, --every, --crf, --overwrite).
#
#   MORUN           the program (default: build/morun of this source tree)
#   PARALLEL_ARGS   more options for GNU parallel: the default runs one part
#                   per core of this machine; -j 4 runs four at a time;
#                   --sshlogin 8/host1,8/host2 runs them on other machines,
#                   which need the program, the production and OUTPUT's
#                   folder at the same paths (a shared folder).
set -euo pipefail

if [ $# -lt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 N OUTPUT [morun options...]" >&2
  exit 2
fi
parts=$1
output=$2
shift 2
morun=${MORUN:-$(cd "$(dirname "$0")/.." && pwd)/build/morun}
read -r -a parallel_args <<<"${PARALLEL_ARGS:-}"
overwrite=0
for arg in "$@"; do
  if [ "$arg" = --overwrite ]; then overwrite=1; fi
done

# Each part is one morun with the same options and its own --part.
run_parts() {
  parallel --will-cite --halt now,fail=1 "${parallel_args[@]}" "$morun" "$@" --part {}/"$parts" ::: $(seq 1 "$parts")
}

# A video by its extension; anything else (a name without one, a folder) is a capture folder.
name=${output##*/}
ext=""
if [[ "$name" == *.* ]] && [ ! -d "$output" ]; then ext=${name##*.}; fi

if [ -z "$ext" ]; then
  # PNG frames: the parts write side by side into one folder, so an earlier
  # capture's frames are refused (or removed with --overwrite) here, once.
  mkdir -p "$output"
  if compgen -G "$output/[0-9][0-9][0-9][0-9][0-9][0-9]*.png" >/dev/null; then
    if [ $overwrite -eq 0 ]; then
      echo "$0: $output already holds frames: --overwrite replaces them" >&2
      exit 1
    fi
    find "$output" -maxdepth 1 -regextype posix-extended -regex '.*/[0-9]{6,}\.png' -delete
  fi
  run_parts "$@" --capture "$output"
  exit 0
fi

if [ -e "$output" ] && [ $overwrite -eq 0 ]; then
  echo "$0: $output exists: --overwrite replaces it" >&2
  exit 1
fi
# The segments and the sound beside the output (on the shared folder).
work=$(mktemp -d "$(dirname "$output")/.capture-parts.XXXXXX")
trap 'rm -rf "$work"' EXIT
run_parts "$@" --video "$work/part{}.$ext"
"$morun" "$@" --audio "$work/sound.$ext"
# Each segment with its picture's own duration: the container's may be
# rounded to milliseconds, which would shift the next segment's frames.
for i in $(seq 1 "$parts"); do
  echo "file 'part$i.$ext'"
  seconds=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$work/part$i.$ext")
  if [[ $seconds =~ ^[0-9.]+$ ]]; then echo "duration $seconds"; fi
done >"$work/parts.txt"
mux=()
if [ "$ext" = mp4 ]; then mux=(-movflags +faststart); fi
ffmpeg -nostdin -y -loglevel error -f concat -safe 0 -i "$work/parts.txt" -i "$work/sound.$ext" \
  -map 0:v -map 1:a -c copy "${mux[@]}" "$output"
