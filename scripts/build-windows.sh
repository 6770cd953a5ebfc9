#!/usr/bin/env bash
# Builds the Windows program on this Debian machine with MinGW-w64 and packs a
# folder and a zip ready to copy to a Windows machine.
#
#   ./scripts/build-windows.sh            # morun.exe, the test programs, dist/morun-windows(.zip)
#   ./scripts/build-windows.sh deps       # only the Windows libraries
#
# The libraries (SDL2, libmpg123, tinyxml2, libpng, GoogleTest) are built from
# Debian's source packages into a cache folder (MORUN_WIN_CACHE, default
# ~/.cache/morun-win), so a second run does not rebuild them; zlib is Debian's
# libz-mingw-w64-dev. Nothing prebuilt comes from anywhere else.
# Output: build-windows/ (MORUN_WIN_BUILD) and dist/ in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

triplet=x86_64-w64-mingw32
cache=${MORUN_WIN_CACHE:-$HOME/.cache/morun-win}
build=${MORUN_WIN_BUILD:-$root/build-windows}
dist=$root/dist
prefix=$cache/prefix
jobs=${MORUN_WIN_JOBS:-2}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
gcc_runtime=/usr/lib/gcc/$triplet/12-posix

log() { echo "build-windows: $*" >&2; }

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

install_packages() {
  install_missing g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev \
                  dpkg-dev zip cmake pkg-config make libgtest-dev
}

# install_missing, add_deb_src, fetch_sources, unpack
source "$root/scripts/debian-sources.sh"

cmake_dep() {  # cmake_dep NAME SOURCE_DIR [cmake args...]
  local name=$1 src=$2; shift 2
  local b=$cache/build/$name
  cmake -S "$src" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMORUN_WIN_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$cache/log/$name.log" 2>&1
  cmake --build "$b" -j"$jobs" >>"$cache/log/$name.log" 2>&1
  cmake --install "$b" >>"$cache/log/$name.log" 2>&1
}

build_dep() {  # build_dep NAME: builds once, then a stamp file skips it
  local name=$1 stamp=$cache/stamps/$1 src start
  [ -f "$stamp" ] && return 0
  start=$(date +%s)
  log "building $name for Windows (log: $cache/log/$name.log)"
  case $name in
    sdl2)
      src=$(unpack libsdl2)
      cmake_dep sdl2 "$src" -DSDL_TEST=OFF -DSDL_SHARED=ON -DSDL_STATIC=OFF ;;
    mpg123)
      src=$(unpack mpg123)
      rm -rf "$cache/build/mpg123" && mkdir -p "$cache/build/mpg123"
      (cd "$cache/build/mpg123" &&
        "$src/configure" --host=$triplet --prefix="$prefix" --disable-components --enable-libmpg123 \
          --enable-shared --disable-static CC=$triplet-gcc-posix >"$cache/log/mpg123.log" 2>&1 &&
        make -j"$jobs" >>"$cache/log/mpg123.log" 2>&1 &&
        make install >>"$cache/log/mpg123.log" 2>&1) ;;
    tinyxml2)
      src=$(unpack tinyxml2)
      cmake_dep tinyxml2 "$src" -DBUILD_SHARED_LIBS=ON -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF ;;
    libpng)
      src=$(unpack libpng1.6)
      cmake_dep libpng "$src" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON ;;
    gtest)
      # Debian's libgtest-dev ships GoogleTest's sources in /usr/src/googletest.
      cmake_dep gtest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=ON ;;
  esac
  mkdir -p "$cache/stamps" && touch "$stamp"
  log "$name built in $(( $(date +%s) - start )) s"
}

build_deps() {
  mkdir -p "$cache/log" "$cache/build" "$prefix"
  install_packages
  fetch_sources libsdl2 mpg123 tinyxml2 libpng1.6
  local d
  for d in tinyxml2 libpng mpg123 gtest sdl2; do build_dep "$d"; done
}

build_program() {
  log "building morun.exe and the test programs in $build"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMORUN_WIN_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$build" -j"$jobs"
}

# The DLLs the given programs need beside them, found by following their
# imports through the libraries' and the compiler's runtime folders (the
# system's own DLLs are not there and stay out).
runtime_dlls() {
  local dirs=("$prefix/bin" /usr/$triplet/lib "$gcc_runtime")
  local queue=("$@") seen=" " file name dir
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}; queue=("${queue[@]:1}")
    while read -r name; do
      case "$seen" in *" $name "*) continue ;; esac
      for dir in "${dirs[@]}"; do
        if [ -f "$dir/$name" ]; then
          seen="$seen$name "
          echo "$dir/$name"
          queue+=("$dir/$name")
          break
        fi
      done
    done < <($triplet-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done
}

# The test programs and morun.exe run from the build folder (under Wine):
# their DLLs go beside them.
place_dlls() {
  local exes=("$build"/morun.exe "$build"/tests/*.exe)
  runtime_dlls "${exes[@]}" | sort -u | while read -r dll; do
    cp -u "$dll" "$build/"
    cp -u "$dll" "$build/tests/"
  done
}

pack() {
  local out=$dist/morun-windows
  rm -rf "$out" "$dist/morun-windows.zip"
  mkdir -p "$out"
  cp "$build/morun.exe" "$out/"
  runtime_dlls "$out/morun.exe" | while read -r dll; do cp "$dll" "$out/"; done
  cp -r "$root/data" "$out/data"
  # The shipped libraries' licences (mpg123 is LGPL: its source is Debian's
  # mpg123 source package) and the notices of code this program follows.
  mkdir -p "$out/licences"
  cp "$root/THIRD-PARTY-NOTICES.txt" "$out/licences/morun-third-party-notices.txt"
  local lic
  for lic in libsdl2/LICENSE.txt:SDL2.txt mpg123/COPYING:mpg123.txt tinyxml2/LICENSE.txt:tinyxml2.txt \
             libpng1.6/LICENSE:libpng.txt; do
    if [ -f "$cache/unpacked/${lic%%:*}" ]; then cp "$cache/unpacked/${lic%%:*}" "$out/licences/${lic#*:}"; fi
  done
  for lic in libz-mingw-w64-dev:zlib.txt mingw-w64-common:mingw-w64-runtime.txt gcc-mingw-w64-base:gcc-runtime.txt; do
    if [ -f "/usr/share/doc/${lic%%:*}/copyright" ]; then cp "/usr/share/doc/${lic%%:*}/copyright" "$out/licences/${lic#*:}"; fi
  done
  cat > "$out/README-windows.txt" <<'TXT'
morun for 64-bit Windows

Double-click morun.exe, or run it from a command prompt in this folder:

    morun.exe              fullscreen at the display's own resolution, the
                           picture 4:3 in the middle
    morun.exe --windowed   a resizable window (1280 x 960 where it fits)
    morun.exe --help       every option

Escape quits. The program reads the production from the data folder beside
it. The DLLs in this folder are the libraries it needs; keep them together.
Their licences are in the licences folder.
TXT
  sed -i 's/$/\r/' "$out/README-windows.txt"
  (cd "$dist" && zip -qr morun-windows.zip morun-windows)
  log "packed $out and $dist/morun-windows.zip"
}

case "${1:-all}" in
  deps) build_deps ;;
  all) build_deps; build_program; place_dlls; pack ;;
  *) echo "usage: $0 [deps]" >&2; exit 2 ;;
esac
