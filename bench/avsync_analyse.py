#!/usr/bin/env python3
"""The offsets of bench_avsync.sh's recording: for each click heard on the
sink's monitor, the time from its onset to the flash in the grabbed patch.

    avsync_analyse.py FRAMES_CSV PACKETS_CSV AUDIO_RAW CLICKS

FRAMES_CSV: "pts_time,brightness" per grab of the patch (one clock with the
sound); PACKETS_CSV: "pts_time,samples" per sound packet, in order; AUDIO_RAW:
the sound as 16-bit little-endian stereo at 44100 Hz, the packets one after
the other; CLICKS: how many clicks the fixture has. Prints one line per
click (ms, positive: the picture after the sound), then the mean, the
standard deviation and the range.
"""
import array
import statistics
import sys

RATE = 44100
ONSET_SHARE = 0.3   # of the loudest sample: a click's first sample above it
LIT_SHARE = 0.99    # of the brightest grab: a grab this bright shows the white flash
SEARCH = (-0.25, 0.3)  # seconds around a click's onset where its flash's rise is looked for
QUIET_SECONDS = 0.2  # a click is the first loud sample after this much quiet


def main():
    frames_csv, packets_csv, audio_raw, clicks = sys.argv[1:5]
    clicks = int(clicks)
    frames = []
    with open(frames_csv) as f:
        for line in f:
            t, y = line.strip().split(",")
            frames.append((float(t), float(y)))
    frames.sort()
    if not frames:
        sys.exit("avsync_analyse: no picture was recorded")
    lit = LIT_SHARE * max(y for _, y in frames)
    samples = array.array("h")
    with open(audio_raw, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    # The time of every frame of sound: its packet's time plus its place in it.
    times = []
    with open(packets_csv) as f:
        for line in f:
            t, n = line.strip().split(",")[:2]
            t, n = float(t), int(n)
            times.extend(t + i / RATE for i in range(n))
    left = samples[0::2]
    count = min(len(left), len(times))
    peak = max((abs(v) for v in left[:count]), default=0)
    if peak == 0:
        sys.exit("avsync_analyse: no sound was recorded")
    threshold = ONSET_SHARE * peak
    onsets = []
    last_loud = -1e9
    for i in range(count):
        if abs(left[i]) > threshold:
            if times[i] - last_loud > QUIET_SECONDS:
                onsets.append(times[i])
            last_loud = times[i]
    # The sound server's first second of timestamps is unreliable: the
    # fixture puts its first click later, and the analysis uses the last ones.
    onsets = onsets[-clicks:]
    offsets = []
    missed = 0
    for k, onset in enumerate(onsets):
        # The first lit grab after a dark one near the onset: the flash's
        # rise is between the two grabs.
        previous = None
        found = None
        for t, y in frames:
            if t < onset + SEARCH[0]:
                continue
            if t > onset + SEARCH[1]:
                break
            if y >= lit and previous is not None and previous[1] < lit:
                found = ((previous[0] + t) / 2 - onset) * 1000.0
                break
            previous = (t, y)
        if found is None:
            missed += 1
            print(f"click {k + 1}: no flash's rise within {SEARCH[0]:+} to {SEARCH[1]:+} s")
            continue
        offsets.append(found)
        print(f"click {k + 1}: {found:+.1f} ms")
    if len(offsets) < 2:
        sys.exit(f"avsync_analyse: only {len(offsets)} flashes matched {len(onsets)} clicks")
    print(f"{len(offsets)} clicks ({missed} missed): mean {statistics.mean(offsets):+.1f} ms, sd {statistics.stdev(offsets):.1f}, "
          f"range {min(offsets):+.1f} to {max(offsets):+.1f} ms")


if __name__ == "__main__":
    main()
