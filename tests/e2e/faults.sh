#!/usr/bin/env bash
# The real program against the files and disks an unlucky or hostile user
# gives it: FIFOs, folders and devices where files belong, files beyond the
# readers' sizes, an output that is the production's own track, a full
# temporary folder, a full or read-only output disk, a closed or full
# standard output. Each case ends by itself (the readers refuse at once; a
# generous `timeout` only turns a hang into a failure) with exactly the line
# it is asked for and nothing left behind. The disks are tmpfs mounts in a
# mount namespace of the case's own (unshare, as root or in a user
# namespace); where none can be made those cases are skipped, and say so.
# Arguments: the program, the source folder.
set -u
morun=$1
src=$(cd "$2" && pwd)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
limit=120
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tone=$src/tests/fixtures/audio/tone3s.mp3

ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; [ -f "$work/err" ] && sed 's/^/    /' "$work/err" | tail -5; fail=1; }

# production NAME: a folder with the 3-second track under one cube scene.
production() {
    local dir=$work/$1
    mkdir -p "$dir"
    cp "$tone" "$dir/tevino.mp3"
    echo '<script><scenes num="1"><s name="cube" type="SceneTest" start="0" length="100"/></scenes></script>' \
        >"$dir/script.xml"
    echo "$dir"
}

# run EXPECTED_CODE ARGS...: the program, its stderr in $work/err; true when
# it ended with that code.
run() {
    local expected=$1; shift
    timeout "$limit" "$morun" "$@" >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq "$expected" ]
}
# says TEXT: stderr holds TEXT.
says() { grep -qF -- "$1" "$work/err"; }

# mounted SIZE [ro] -- COMMAND...: COMMAND in a mount namespace of its own
# with a SIZE tmpfs at $work/disk ("ro": mounted read-only).
can_mount=0
unshare_cmd=(unshare -m)
[ "$(id -u)" -ne 0 ] && unshare_cmd=(unshare -rm)
mkdir -p "$work/disk"
if "${unshare_cmd[@]}" sh -c "mount -t tmpfs -o size=64k tmpfs '$work/disk'" 2>/dev/null; then can_mount=1; fi
mounted() {
    local size=$1 opts=size=$1; shift
    [ "$1" = ro ] && { opts=$opts,ro; shift; }
    [ "$1" = -- ] && shift
    # What the disk holds afterwards goes to $work/listing (it goes with the namespace).
    "${unshare_cmd[@]}" sh -c 'mount -t tmpfs -o "$1" tmpfs "$2" || exit 99; d=$2 l=$3; shift 3
                               "$@"; c=$?; ls -A "$d" >"$l"; exit $c' sh "$opts" "$work/disk" "$work/listing" "$@"
}

# --- Files that are not regular files, or not readable ones -----------------
# A FIFO, a folder, a device where the track or the script belongs: refused
# at once with a line; the capture draws what the live run would (one frame
# without a track) and exits 0.
for kind in fifo folder device; do
    for file in tevino.mp3 script.xml; do
        dir=$(production "not-$kind-$file")
        rm -f "$dir/$file"
        case $kind in
            fifo) mkfifo "$dir/$file" ;;
            folder) mkdir "$dir/$file" ;;
            device) ln -s /dev/zero "$dir/$file" ;;
        esac
        case $file in
            tevino.mp3) line="the track $dir/tevino.mp3 does not play" ;;
            script.xml) line="cannot read $dir/script.xml" ;;
        esac
        if ! run 0 --data "$dir" --capture "$work/cap-$kind-$file" --end 0.3; then
            bad "capture, $file a $kind: exit $code"
        elif ! says "$line" || [ "$(grep -c '^morun:' "$work/err")" -ne 1 ]; then
            bad "capture, $file a $kind: not the one line '$line'"
        else
            ok "capture, $file a $kind: $(grep '^morun:' "$work/err")"
        fi
        if ! run 1 --check "$dir" || ! grep -qF "$dir/$file" "$work/out"; then
            bad "--check, $file a $kind: exit $code, no finding names it"
        else
            ok "--check, $file a $kind: $(grep -F "$dir/$file" "$work/out")"
        fi
    done
done

# Scripts that do not read give the missing script's line in every mode.
for kind in empty random; do
    dir=$(production "script-$kind")
    case $kind in
        empty) : >"$dir/script.xml" ;;
        random) head -c 4096 "$tone" >"$dir/script.xml" ;;
    esac
    for mode in capture video live; do
        case $mode in
            capture) args=(--capture "$work/cap-script-$kind") ;;
            video) args=(--video "$work/script-$kind.mp4" --end 0.3) ;;
            live) args=(--windowed) ;;
        esac
        if ! run 0 --data "$dir" "${args[@]}"; then
            bad "$mode, a script $kind: exit $code"
        elif ! says "cannot read $dir/script.xml (not well-formed XML"; then
            bad "$mode, a script $kind: no line names the script"
        else
            ok "$mode, a script $kind: $(grep -F script.xml "$work/err")"
        fi
    done
done

# Tracks that do not play in a capture: one frame, and the line says why.
for kind in short sparse; do
    dir=$(production "track-$kind")
    case $kind in
        short) head -c 100 "$tone" >"$dir/tevino.mp3" ;;
        sparse) rm "$dir/tevino.mp3"; truncate -s 2G "$dir/tevino.mp3" ;;
    esac
    out=$work/cap-track-$kind
    if ! run 0 --data "$dir" --capture "$out"; then
        bad "capture, a $kind track: exit $code"
    elif ! says "the track $dir/tevino.mp3 does not play" || [ "$(ls "$out" | wc -l)" -ne 1 ]; then
        bad "capture, a $kind track: no line, or not one frame"
    else
        ok "capture, a $kind track: $(grep '^morun:' "$work/err")"
    fi
done

# --- Outputs ---------------------------------------------------------------
# The video is the production's own track through a link: refused before
# anything is opened for writing, and the track is whole.
dir=$(production output-is-input)
ln -s "$dir/tevino.mp3" "$work/link.mp4"
if ! run 1 --data "$dir" --video "$work/link.mp4" --overwrite; then
    bad "--video onto the track: exit $code"
elif ! says "is the production's own $dir/tevino.mp3" || ! cmp -s "$tone" "$dir/tevino.mp3"; then
    bad "--video onto the track: no refusal, or the track changed"
else
    ok "--video onto the track: $(cat "$work/err")"
fi

# --check's findings that cannot be written are an error of the check.
dir=$(production check-output)
rm "$dir/script.xml"
for output in full closed; do
    case $output in
        full) timeout "$limit" "$morun" --check "$dir" >/dev/full 2>"$work/err" ;;
        closed) timeout "$limit" "$morun" --check "$dir" >&- 2>"$work/err" ;;
    esac
    code=$?
    if [ "$code" -ne 1 ] || ! says "cannot write the findings"; then
        bad "--check, standard output $output: exit $code"
    else
        ok "--check, standard output $output: $(grep findings "$work/err")"
    fi
done

# A --data path beyond the system's length limit that names a folder.
dir=$(production long-path)
long=$dir$(printf '/.%.0s' $(seq 1 2100))
if ! run 1 --data "$long" --capture "$work/cap-long" || ! says "File name too long"; then
    bad "--data beyond the path limit: exit $code"
else
    ok "--data beyond the path limit: the system's reason"
fi

# A capture folder that cannot be made says the system's reason.
: >"$work/a-file"
if ! run 1 --data "$(production not-a-folder)" --capture "$work/a-file/cap" || ! says "Not a directory"; then
    bad "--capture under a file: exit $code"
else
    ok "--capture under a file: $(cat "$work/err")"
fi

if [ "$can_mount" -eq 0 ]; then
    echo "skip: no tmpfs can be mounted here (full and read-only disks)"
    exit $fail
fi

# A read-only disk.
if ! mounted 64k ro -- timeout "$limit" "$morun" --data "$(production ro)" --capture "$work/disk/cap" \
        >/dev/null 2>"$work/err"; then
    if says "Read-only file system"; then ok "--capture on a read-only disk: $(cat "$work/err")"
    else bad "--capture on a read-only disk: not the system's reason"; fi
else
    bad "--capture on a read-only disk: exit 0"
fi

if command -v ffmpeg >/dev/null; then
    # The temporary folder full: the sound cannot be written, so no video.
    dir=$(production tmp-full)
    mounted 100k -- env TMPDIR="$work/disk" timeout "$limit" "$morun" --data "$dir" --video "$work/tmp-full.mp4" \
        >/dev/null 2>"$work/err"
    code=$?
    if [ "$code" -ne 1 ] || ! says "cannot write the video's sound: $work/disk/morun_audio_" ||
       ! says "No space left on device" || [ -e "$work/tmp-full.mp4" ] || [ -s "$work/listing" ]; then
        bad "--video, the temporary folder full: exit $code"
    else
        ok "--video, the temporary folder full: $(cat "$work/err")"
    fi

    # The output disk fills: no partial video is left, and the line says so.
    dir=$(production out-full)
    mounted 64k -- timeout "$limit" "$morun" --data "$dir" --video "$work/disk/out.mp4" \
        >/dev/null 2>"$work/err"
    code=$?
    if [ "$code" -ne 1 ] || ! says "removed the unfinished $work/disk/out.mp4" || [ -s "$work/listing" ]; then
        bad "--video, the output disk full: exit $code"
    else
        ok "--video, the output disk full: $(tail -n 1 "$work/err")"
    fi
else
    bad "ffmpeg is missing"
fi
exit $fail
