# Shared by the builds for other systems (sourced, not run): Debian's source
# packages of the libraries, downloaded and unpacked once into a cache folder.
# The sourcing script sets: cache (the cache folder), as_root (sudo or
# nothing) and log (a function printing one line).

# install_missing PKG...: installs those of the Debian packages that are not
# installed yet (without recommends).
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# `apt-get source` needs a deb-src entry; the machine lists only binary
# packages. Adds one with the same archive, suites and components as each
# existing binary entry.
add_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local out=/etc/apt/sources.list.d/morun-deb-src.sources
  local f found=0
  mkdir -p "$cache"
  : > "$cache/deb-src.sources"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -n 's/^Types: *deb *$/Types: deb-src/;p' "$f" >> "$cache/deb-src.sources"
    echo >> "$cache/deb-src.sources"
    found=1
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "$cache/deb-src.list"
    if [ -s "$cache/deb-src.list" ]; then
      "${as_root[@]}" cp "$cache/deb-src.list" /etc/apt/sources.list.d/morun-deb-src.list
      found=1
    fi
  fi
  if [ "$found" -eq 0 ]; then
    log "no apt source entry to copy into a deb-src entry"; exit 1
  fi
  if [ -s "$cache/deb-src.sources" ] && grep -q '^Types: deb-src' "$cache/deb-src.sources"; then
    "${as_root[@]}" cp "$cache/deb-src.sources" "$out"
  fi
  log "added deb-src entries; apt-get update"
  "${as_root[@]}" apt-get update -qq
}

# fetch_sources PKG...: downloads the Debian source packages (the upstream
# tarballs) into $cache/src, each once.
fetch_sources() {
  mkdir -p "$cache/src"
  local pkg
  for pkg in "$@"; do
    if ! ls "$cache/src/${pkg}_"*.orig.tar.* >/dev/null 2>&1; then
      add_deb_src
      # mpg123's upstream signature (.asc) is missing from the archive: apt
      # reports a failure although the tarball arrived; checked just below.
      (cd "$cache/src" && apt-get source --download-only "$pkg" >/dev/null 2>&1) || true
      # A security update's source can be missing from the mirror (zlib):
      # the release's own version then.
      if ! ls "$cache/src/${pkg}_"*.orig.tar.* >/dev/null 2>&1; then
        (cd "$cache/src" && apt-get source --download-only "$pkg/$(. /etc/os-release && echo "$VERSION_CODENAME")" \
          >/dev/null 2>&1) || true
      fi
      ls "$cache/src/${pkg}_"*.orig.tar.* >/dev/null 2>&1 || { log "could not download the source of $pkg"; exit 1; }
    fi
  done
}

unpack() {  # unpack PKG -> prints the unpacked folder
  local pkg=$1 tarball dir
  tarball=$(ls "$cache/src/${pkg}_"*.orig.tar.* | grep -v '\.asc$' | head -n1)
  dir=$cache/unpacked/$pkg
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir.tmp"
    tar -xf "$tarball" -C "$dir.tmp" --strip-components=1
    mv "$dir.tmp" "$dir"
  fi
  echo "$dir"
}
