#!/usr/bin/env bash
# The WebAssembly build in a real browser: builds dist/morun-web
# (scripts/build-web.sh), then plays it in Debian's headless Chromium
# (tests/web/test-web.mjs, driven by puppeteer-core from npm, as its
# package-lock.json pins it) against the native program's capture.
#   ./scripts/test-web.sh      # needs build/morun (the README's build command)
# Prints the figures, one line per check and `N passed, N failed`; exits 1
# when any failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
start=$(date +%s)
./scripts/build-web.sh
if [ ! -x "$root/build/morun" ]; then
  echo "test-web: build/morun is missing (cmake -S . -B build && cmake --build build -j2)" >&2
  exit 1
fi
if ! command -v npm >/dev/null; then
  as_root=(); if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends npm >/dev/null
fi
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
fi
status=0
node tests/web/test-web.mjs --site "$root/dist/morun-web" --native "$root/build/morun" || status=$?
echo "test-web: $(( $(date +%s) - start )) s in all" >&2
exit $status
