#!/usr/bin/env bash
# The installed program: this build installed (`cmake --install`) into a
# folder of its own. Run from another folder, the program reads the
# production installed beside it; the manual page renders without a warning
# and lists exactly the options --help lists; the menu entry is valid.
# Arguments: the program, the source folder, the shared folder, the build folder.
set -u
build=$4
fail=0
pass() { echo "ok: $1"; }
failed() { echo "FAIL: $1"; fail=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    echo "FAIL: cmake --install"; sed 's/^/    /' "$work/install.log"; exit 1
fi

# From a folder without ./data, --check reads the installed production
# (and not the source tree this build also knows).
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$prefix/bin/morun" --check >"$work/check.out" 2>"$work/check.err")
code=$?
expected="morun: checking the production in $(realpath "$prefix")/share/morun/data"
if [ $code -eq 0 ] && [ "$(head -n 1 "$work/check.err")" = "$expected" ]; then
    pass "--check from another folder reads the installed production"
else
    failed "--check from another folder: exit code $code, expected 0 and the first line '$expected'"
    sed 's/^/    /' "$work/check.err" "$work/check.out" | head -n 20
fi

page=$prefix/share/man/man1/morun.1
if [ ! -f "$page" ]; then
    failed "no manual page at $page"
else
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    if [ -z "$warnings" ]; then pass "the manual page renders without a warning"; else failed "groff: $warnings"; fi
    # The first word of each option line of --help, and of each item of the
    # page's OPTIONS section as rendered.
    "$1" --help | awk '/^  -/ { print $1 }' | sort >"$work/help-options"
    groff -man -Tascii -P-cbu "$page" 2>/dev/null \
        | awk '/^OPTIONS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on && /^       -/ { print $1 }' \
        | sort >"$work/page-options"
    if [ -s "$work/help-options" ] && diff "$work/help-options" "$work/page-options" >"$work/options.diff"; then
        pass "the manual page lists the options --help lists ($(wc -l <"$work/help-options"))"
    else
        failed "the manual page's options differ from --help's (< --help, > page):"
        sed 's/^/    /' "$work/options.diff"
    fi
fi

entry=$prefix/share/applications/morun.desktop
if out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ]; then
    pass "the menu entry is valid"
else
    failed "desktop-file-validate $entry: $out"
fi
exit $fail
