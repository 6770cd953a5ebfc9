#!/usr/bin/env bash
# The Debian package as a user has it: builds dist/morun_VERSION_ARCH.deb
# (scripts/build-deb.sh, lintian included), installs it with apt-get (its
# dependencies resolved by apt), checks the installed program from a folder
# of its own, then purges the package and checks that none of its files
# stays. Needs root (CI) or sudo; refuses to run where morun is already
# installed, which it would remove. Ends with "N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
capture_end=2.2  # two seconds of frames: t = 0.2 + k / 60 < 2.2
capture_frames=120
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# A PNG file's size as WxH, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'; }

if installed morun; then
  echo "test-deb: morun is installed on this machine; the test would remove it (apt-get purge morun first)" >&2
  exit 1
fi
"$root/scripts/build-deb.sh"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
deb=dist/morun_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
if ! installed man-db; then
  apt_get install --no-install-recommends man-db >/dev/null \
    || { apt_get update && apt_get install --no-install-recommends man-db >/dev/null; }
fi

passed=0
failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

work=$(mktemp -d)
# However the test ends, the package does not stay.
trap 'if installed morun; then apt_get purge morun >/dev/null 2>&1 || true; fi; rm -rf "$work"' EXIT

# apt-get needs the archive's lists only when a dependency is missing.
if ! (cd "$root" && apt_get install "./$deb" >"$work/apt.log" 2>&1); then
  apt_get update
  (cd "$root" && apt_get install "./$deb" >"$work/apt.log" 2>&1) || { cat "$work/apt.log" >&2; exit 1; }
fi
installed morun && pass "apt-get install ./$deb" || fail "apt-get install ./$deb: morun is not installed"

[ "$(command -v morun)" = /usr/bin/morun ] && pass "morun is /usr/bin/morun" || fail "morun on the PATH is '$(command -v morun)'"
out=$(morun --version) && [ "$out" = "morun $version" ] && pass "morun --version: $out" \
  || fail "morun --version printed '$out', expected 'morun $version'"
page=$(man -w morun 2>&1) && [ "$page" = /usr/share/man/man1/morun.1.gz ] && pass "man -w morun: $page" \
  || fail "man -w morun: $page"

# From another folder, without options: the installed production.
cd "$work"
expected="morun: checking the production in /usr/share/morun/data"
if morun --check >check.out 2>check.err && [ "$(head -n 1 check.err)" = "$expected" ]; then
  pass "morun --check from another folder checks the installed production"
else
  fail "morun --check from another folder:"; sed 's/^/    /' check.err check.out | head -n 20
fi

# The menu entry's command, started where a folder called data is not the
# production (as a home folder may have one), plays the installed one.
mkdir -p home/data
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/morun.desktop)
eval "set -- $exec_line"  # the entry's own quoting, as a launcher splits it
if (cd home && "$@" --check >../entry.out 2>../entry.err) && [ "$(head -n 1 entry.err)" = "$expected" ]; then
  pass "the menu entry's command ($exec_line) plays the installed production"
else
  fail "the menu entry's command '$exec_line' --check:"; sed 's/^/    /' entry.err | head -n 5
fi

# A two-second capture, headless as on a machine without a display.
if env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER morun --capture frames --end $capture_end \
    >capture.log 2>&1; then
  count=$(find frames -name '[0-9]*.png' | wc -l)
  if [ "$count" -eq $capture_frames ] && [ "$(png_size frames/000000.png)" = 640x480 ]; then
    pass "morun --capture frames --end $capture_end: $count frames of 640 x 480"
  else
    fail "morun --capture: $count frames, expected $capture_frames of 640 x 480"
  fi
  # The package's build draws what the README's build draws, byte for byte.
  if [ -x "$root/build/morun" ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$root/build/morun" --capture built --end $capture_end \
      >/dev/null 2>&1 || true
    if diff -r -q frames built >frames.diff 2>&1; then pass "its frames are build/morun's, byte for byte"
    else fail "its frames differ from build/morun's: $(head -n 3 frames.diff | tr '\n' ' ')"; fi
  fi
else
  fail "morun --capture exited with code $?:"; sed 's/^/    /' capture.log | tail -n 10
fi
cd "$root"

# Purged, nothing of the package stays: none of its files, nor its own folders.
apt_get purge morun >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge morun"; }
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./||; /[^/]$/p')
[ -n "$files" ] || fail "dpkg-deb lists no file in $deb"
left=()
while read -r path; do
  [ -e "/$path" ] && left+=("/$path")
done <<<"$files"
for dir in /usr/share/morun /usr/share/doc/morun; do [ -e "$dir" ] && left+=("$dir"); done
if installed morun; then fail "morun is still installed"
elif [ ${#left[@]} -eq 0 ]; then pass "apt-get purge morun leaves none of its files"
else fail "after apt-get purge morun: ${left[*]:0:10}"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
