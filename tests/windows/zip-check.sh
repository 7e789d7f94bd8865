#!/usr/bin/env bash
# The Windows zip holds what it must and runs from wherever it is unpacked: the programs, the
# packages, the Qt DLLs and plugins, the MinGW runtime, the help topics and the forms' font;
# favorites.exe and ide-shell.exe answer --version, and ide-shell.exe loads Quendle5.dll
# from beside itself and prints the menu with the Favorites menu in front of Search.
# Uses $WINEPREFIX when set (scripts/windows-test.sh's), else a fresh prefix of its own.
#
# Usage: zip-check.sh QUENDLE-VERSION-win32.zip
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 ZIP" >&2; exit 2; }
zip=$(realpath "$1")
wine_run="$(cd "$(dirname "$0")/../../cmake" && pwd)/wine-run.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/zip-check.XXXXXX")
own_prefix=0
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$work/prefix"
    own_prefix=1
fi
cleanup() {
    [ "$own_prefix" -eq 0 ] || "$wine_run" --stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "zip-check: FAILED: $*" >&2
    exit 1
}
step() { echo "zip-check: $*"; }

step "unpacking $(basename "$zip") ($(du -h "$zip" | cut -f1))"
mkdir -p "$work/unpacked/somewhere else"
(cd "$work/unpacked/somewhere else" && cmake -E tar xf "$zip")
root=$(find "$work/unpacked/somewhere else" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$root" ] || fail "the zip holds no folder"
for file in bin/ide-shell.exe bin/favorites.exe bin/Quendle5.dll bin/Quendle4.dll \
    bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/platforms/qwindows.dll \
    bin/platforms/qoffscreen.dll bin/styles/qwindowsvistastyle.dll \
    bin/libstdc++-6.dll bin/libgcc_s_dw2-1.dll bin/libwinpthread-1.dll \
    bin/fonts/LiberationSans-Regular.ttf share/quendle/help/morvith/70.html \
    share/quendle/help/morvith/130.html; do
    [ -f "$root/$file" ] || fail "$file is missing"
done

step "the unpacked programs run"
"$wine_run" "$root/bin/favorites.exe" --version | tr -d '\r' | grep -q '^favorites ' ||
    fail "favorites.exe --version"
"$wine_run" "$root/bin/ide-shell.exe" --version | tr -d '\r' | grep -q '^ide-shell ' ||
    fail "ide-shell.exe --version"
menu=$(QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR="$("$wine_run" winepath -w "$root/bin/fonts" 2>/dev/null)" \
       "$wine_run" "$root/bin/ide-shell.exe" --dump-menu | tr -d '\r') || fail "ide-shell.exe --dump-menu"
echo "$menu" | awk '/^[A-Za-z]/ {print $1}' | tr '\n' ' ' | grep -q 'EditMenu FavoriteMenu SearchMenu' ||
    fail "no Favorites menu in front of Search: $menu"
step "passed"
