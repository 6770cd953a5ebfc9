#!/usr/bin/env bash
# Builds the WebAssembly program with Debian's Emscripten and packs a folder
# ready for any static web server.
#
#   ./scripts/build-web.sh            # dist/morun-web/: index.html, sound.js, morun.js, morun.wasm, data/
#   ./scripts/build-web.sh deps       # only the libraries
#
# The libraries (SDL2, libmpg123, zlib, libpng, tinyxml2) are built from
# Debian's source packages into a cache folder (MORUN_WEB_CACHE, default
# ~/.cache/morun-web), so a second run does not rebuild them. Nothing comes
# from Emscripten's ports or from anywhere but Debian's archive.
# Output: build-web/ (MORUN_WEB_BUILD) and dist/morun-web in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

cache=${MORUN_WEB_CACHE:-$HOME/.cache/morun-web}
build=${MORUN_WEB_BUILD:-$root/build-web}
dist=$root/dist
prefix=$cache/prefix
jobs=${MORUN_WEB_JOBS:-2}

log() { echo "build-web: $*" >&2; }

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

# Debian's Emscripten runs its JavaScript tools with the machine's node: its
# acorn module is Debian's, and a newer node must not fetch() the .wasm that
# configure checks run.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_OPTIONS="--no-experimental-fetch${NODE_OPTIONS:+ $NODE_OPTIONS}"
# The libraries are compiled without fused multiply-add, as the program is.
cflags=(-O2 -ffp-contract=off)

install_packages() {
  install_missing emscripten chromium dpkg-dev cmake make pkg-config
}

# install_missing, add_deb_src, fetch_sources, unpack
source "$root/scripts/debian-sources.sh"

# compile_objects OUT_DIR COMPILER SOURCE_ROOT [flags...] -- FILE...: one
# object per file (relative to SOURCE_ROOT), $jobs at a time (in a subshell
# of its own, so that its waits see only its own compilers).
compile_objects() (
  local out=$1 cc=$2 src=$3; shift 3
  local flags=() f running=0 rc=0
  while [ "$1" != -- ]; do flags+=("$1"); shift; done; shift
  for f in "$@"; do
    mkdir -p "$(dirname "$out/$f.o")"
    "$cc" "${flags[@]}" -c "$src/$f" -o "$out/$f.o" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n || rc=1; running=$((running - 1)); fi
  done
  while [ "$running" -gt 0 ]; do wait -n || rc=1; running=$((running - 1)); done
  return $rc
)

archive() {  # archive LIB OBJ_DIR
  rm -f "$1"
  find "$2" -name '*.o' | sort | xargs emar rcs "$1"
}

# What mpg123's configure finds for Emscripten's C library and 32-bit
# WebAssembly (long and size_t of 4 bytes, a 64-bit off_t), only the entries
# the decoder library reads.
write_mpg123_config() {  # write_mpg123_config VERSION
  cat <<EOF_CONFIG
#define PACKAGE "mpg123"
#define PACKAGE_VERSION "$1"
#define VERSION "$1"
#define ACCURATE_ROUNDING 1
#define ASMALIGN_BALIGN 1
#define BUILD_NO_LARGENAME 1
#define FIFO 1
#define FRAME_INDEX 1
#define GAPLESS 1
#define INDEX_SIZE 1000
#define IEEE_FLOAT 1
#define USE_NEW_HUFFTABLE 1
#define LFS_ALIAS_BITS 64
#define lfs_alias_t off_t
#define SIZEOF_INT32_T 4
#define SIZEOF_LONG 4
#define SIZEOF_OFF_T 8
#define SIZEOF_SIZE_T 4
#define SIZEOF_SSIZE_T 4
#define HAVE_ATOLL 1
#define HAVE_BYTESWAP_H 1
#define HAVE_DIRENT_H 1
#define HAVE_DLFCN_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_LIMITS_H 1
#define HAVE_SIGNAL_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRERROR 1
#define HAVE_STRINGS_H 1
#define HAVE_STRING_H 1
#define HAVE_SYS_SELECT_H 1
#define HAVE_SYS_SIGNAL_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_UNISTD_H 1
EOF_CONFIG
}

build_dep() {  # build_dep NAME: builds once, then a stamp file skips it
  local name=$1 stamp=$cache/stamps/$1 src start b=$cache/build/$1
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ] && return 0
  start=$(date +%s)
  log "building $name for the web (log: $cache/log/$name.log)"
  rm -rf "$b" && mkdir -p "$b" "$prefix/lib" "$prefix/include"
  case $name in
    zlib)
      src=$(unpack zlib)
      compile_objects "$b" emcc "$src" "${cflags[@]}" -w -- \
        adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
        infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c >"$cache/log/zlib.log"
      archive "$prefix/lib/libz.a" "$b"
      cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/" ;;
    libpng)
      # libpng's own configuration for a plain C build, no processor-specific code.
      src=$(unpack libpng1.6)
      cp "$src/scripts/pnglibconf.h.prebuilt" "$b/pnglibconf.h"
      compile_objects "$b" emcc "$src" "${cflags[@]}" -w -I"$b" -I"$prefix/include" \
        -DPNG_ARM_NEON_OPT=0 -DPNG_INTEL_SSE_OPT=0 -DPNG_MIPS_MSA_OPT=0 -DPNG_POWERPC_VSX_OPT=0 -- \
        png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c \
        pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c >"$cache/log/libpng.log"
      archive "$prefix/lib/libpng.a" "$b"
      cp "$src/png.h" "$src/pngconf.h" "$b/pnglibconf.h" "$prefix/include/" ;;
    tinyxml2)
      src=$(unpack tinyxml2)
      compile_objects "$b" em++ "$src" "${cflags[@]}" -- tinyxml2.cpp >"$cache/log/tinyxml2.log"
      archive "$prefix/lib/libtinyxml2.a" "$b"
      cp "$src/tinyxml2.h" "$prefix/include/" ;;
    mpg123)
      # Compiled unit by unit, as the other libraries are: configure's checks
      # run emcc hundreds of times (up to half an hour on a loaded machine)
      # to find what this one header says. The generic decoder (no
      # assembler), floating-point samples, no output modules; the flags are
      # the ones mpg123's configure chooses for that decoder.
      src=$(unpack mpg123)
      local version api
      version=$(sed -n 's/^AC_INIT(\[mpg123\], \[\([^]]*\)\].*/\1/p' "$src/configure.ac")
      api=$(sed -n 's/^API_VERSION=\([0-9]*\)$/\1/p' "$src/configure.ac")
      [ -n "$version" ] && [ -n "$api" ] || { log "mpg123: no version in configure.ac"; return 1; }
      sed -e "s/@PACKAGE_VERSION@/$version/" -e "s/@API_VERSION@/$api/" \
          -e 's/@INCLUDE_STDLIB_H@/#include <stdlib.h>/' -e 's/@INCLUDE_SYS_TYPE_H@/#include <sys\/types.h>/' \
          -e 's/@BUILD_NO_LARGENAME@/1/' "$src/src/libmpg123/mpg123.h.in" >"$b/mpg123.h"
      write_mpg123_config "$version" >"$b/config.h"
      compile_objects "$b" emcc "$src/src" -DHAVE_CONFIG_H -DOPT_GENERIC -DREAL_IS_FLOAT -I"$b" -I"$src/src" \
        -I"$src/src/compat" -I"$src/src/libmpg123" \
        -O2 -fomit-frame-pointer -funroll-all-loops -finline-functions -ffast-math "${cflags[@]}" -w -- \
        compat/compat.c compat/compat_str.c \
        libmpg123/parse.c libmpg123/frame.c libmpg123/format.c libmpg123/dct64.c libmpg123/id3.c \
        libmpg123/optimize.c libmpg123/readers.c libmpg123/tabinit.c libmpg123/libmpg123.c \
        libmpg123/index.c libmpg123/layer1.c libmpg123/layer2.c libmpg123/layer3.c \
        libmpg123/equalizer.c libmpg123/synth_8bit.c libmpg123/synth.c libmpg123/synth_s32.c \
        libmpg123/synth_real.c libmpg123/lfs_alias.c libmpg123/icy.c libmpg123/icy2utf8.c \
        libmpg123/feature.c libmpg123/ntom.c libmpg123/stringbuf.c >"$cache/log/mpg123.log" 2>&1
      archive "$prefix/lib/libmpg123.a" "$b"
      cp "$b/mpg123.h" "$src/src/libmpg123/fmt123.h" "$prefix/include/" ;;
    sdl2)
      # SDL's own configuration for Emscripten (include/SDL_config_emscripten.h)
      # and the units it selects: the emscripten video, audio, joystick,
      # power, locale and file-system drivers, generic (no) threads; the
      # other drivers compile to nothing.
      src=$(unpack libsdl2)
      local units
      units=$(cd "$src/src" && ls ./*.c atomic/*.c audio/*.c audio/emscripten/*.c audio/dummy/*.c audio/disk/*.c \
        cpuinfo/*.c dynapi/*.c events/*.c file/*.c haptic/*.c haptic/dummy/*.c hidapi/*.c \
        joystick/*.c joystick/emscripten/*.c joystick/virtual/*.c \
        loadso/dlopen/*.c locale/*.c locale/emscripten/*.c misc/*.c misc/emscripten/*.c \
        power/*.c power/emscripten/*.c render/*.c render/software/*.c render/opengles2/*.c \
        sensor/*.c sensor/dummy/*.c stdlib/*.c thread/*.c thread/generic/*.c timer/*.c timer/unix/*.c \
        video/*.c video/emscripten/*.c video/dummy/*.c video/yuv2rgb/*.c \
        filesystem/emscripten/*.c main/dummy/*.c 2>/dev/null | sed 's|^\./||')
      # shellcheck disable=SC2086
      compile_objects "$b" emcc "$src/src" "${cflags[@]}" -w -I"$src/include" -I"$src/src" -- $units \
        >"$cache/log/sdl2.log"
      archive "$prefix/lib/libSDL2.a" "$b"
      mkdir -p "$prefix/include/SDL2"
      cp "$src"/include/*.h "$prefix/include/SDL2/" ;;
  esac
  mkdir -p "$cache/stamps" && echo "$recipe" >"$stamp"
  log "$name built in $(( $(date +%s) - start )) s"
}

build_deps() {
  mkdir -p "$cache/log" "$cache/build" "$prefix"
  local start
  start=$(date +%s)
  install_packages
  log "packages ready in $(( $(date +%s) - start )) s"
  start=$(date +%s)
  fetch_sources libsdl2 mpg123 tinyxml2 libpng1.6 zlib
  log "sources ready in $(( $(date +%s) - start )) s"
  local d
  for d in zlib libpng tinyxml2 mpg123 sdl2; do build_dep "$d"; done
}

build_program() {
  local start
  start=$(date +%s)
  log "building morun.js and morun.wasm in $build"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORUN_WEB_PREFIX="$prefix" >/dev/null
  fi
  cmake --build "$build" -j"$jobs"
  log "program built in $(( $(date +%s) - start )) s"
}

# pack_production FROM TO NAME: copies the production folder FROM to TO
# with its pictures and models gzipped (NAME.gz; the page unpacks them with
# the program's zlib, so any static server sends them small), and prints
# the list the page reads to know which: {"NAME": ["file", ...]}. The
# script (the page's first request) and the track (MP3 does not shrink)
# stay as they are.
pack_production() {
  local from=$1 to=$2 name=$3 f base list=""
  mkdir -p "$to"
  for f in "$from"/*; do
    base=$(basename "$f")
    case $base in
      *.mp3|*.xml) cp "$f" "$to/$base" ;;
      *) gzip -9 -n -c "$f" >"$to/$base.gz"; list="$list${list:+, }\"$base\"" ;;
    esac
  done
  echo "{\"$name\": [$list]}"
}

# The folder a static web server serves: the page, the program, the
# production, and the shipped libraries' licences.
pack() {
  local out=$dist/morun-web lic
  # Only what this makes is replaced: a production folder put beside it stays.
  rm -rf "$out/data" "$out/licences"
  mkdir -p "$out/licences"
  cp "$root/web/index.html" "$root/web/sound.js" "$build/morun.js" "$build/morun.wasm" "$out/"
  pack_production "$root/data" "$out/data" data >"$out/packed.json"
  cp "$root/THIRD-PARTY-NOTICES.txt" "$out/licences/morun-third-party-notices.txt"
  for lic in libsdl2/LICENSE.txt:SDL2.txt mpg123/COPYING:mpg123.txt tinyxml2/LICENSE.txt:tinyxml2.txt \
             libpng1.6/LICENSE:libpng.txt zlib/LICENSE:zlib.txt; do
    if [ -f "$cache/unpacked/${lic%%:*}" ]; then cp "$cache/unpacked/${lic%%:*}" "$out/licences/${lic#*:}"; fi
  done
  log "packed $out ($(du -sh "$out" | cut -f1); serve it with: python3 -m http.server -d dist/morun-web)"
}

# The stamp of a built library holds the checksum of the libraries' recipe
# (the functions that build them and their flags): a library built by an
# earlier recipe is built again, a change to the rest of this script
# (the program, the packing) rebuilds none.
recipe=$({ declare -f compile_objects archive write_mpg123_config build_dep; echo "${cflags[*]}"; } |
  sha256sum | cut -d' ' -f1)

case "${1:-all}" in
  deps) build_deps ;;
  dep) mkdir -p "$cache/log" "$cache/build" "$prefix"; build_dep "$2" ;;
  all) build_deps; build_program; pack ;;
  *) echo "usage: $0 [deps]" >&2; exit 2 ;;
esac
