#!/usr/bin/env bash
# Builds the Debian package dist/morun_VERSION_ARCH.deb from this tree with
# Debian's own tools (debian/, built by dpkg-buildpackage with debhelper),
# then checks it with lintian: an error fails the build, warnings are
# printed. Installs what it needs with apt-get: the packaging tools, and the
# build dependencies debian/control lists when some are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$root/dist
max_jobs=6  # the build's share of a machine many developers build on
log() { echo "build-deb: $*" >&2; }

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# apt-get waits for the package lock while another install holds it.
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }

tools=(dpkg-dev debhelper lintian)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  log "installing: ${missing[*]}"
  apt_get update && updated=1
  apt_get install --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! (cd "$root" && dpkg-checkbuilddeps >/dev/null 2>&1); then
  log "installing the build dependencies of debian/control"
  [ $updated = 1 ] || apt_get update
  apt_get build-dep "$root" >/dev/null
fi

# The package's version is the program's: one number in two places.
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
program_version=$(sed -n 's/^project(morun VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ "$version" != "$program_version" ]; then
  log "debian/changelog is at version $version, CMakeLists.txt at $program_version: add a changelog entry"
  exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=morun_${version}_${arch}.deb

# dpkg-buildpackage writes its results beside the source folder: it builds
# a copy of the tree's files (as git lists them, changes included) in a
# folder of its own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/morun-$version
mkdir "$src"
git -C "$root" ls-files -z --cached --others --exclude-standard \
  | tar -C "$root" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$src" -xf -

jobs=$(nproc)
if [ "$jobs" -gt $max_jobs ]; then jobs=$max_jobs; fi
log "building $deb"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs noautodbgsym" dpkg-buildpackage -b -us -uc) \
    >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  log "dpkg-buildpackage failed (the last lines of its output are above)"
  exit 1
fi
mkdir -p "$dist"
cp "$work/$deb" "$dist/$deb"
log "wrote dist/$deb"

# Errors fail; warnings and information are shown (debian/morun.lintian-overrides
# explains the ones kept).
lintian --display-info --show-overrides --fail-on error "$dist/$deb"
log "lintian: no error"
