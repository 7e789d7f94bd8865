#!/usr/bin/env bash
# Builds the whole tree for 32-bit Windows (preset windows, build-windows/) against Qt built
# from Debian's source (scripts/build-qt-windows.sh, cached outside the tree), runs its tests
# under 32-bit Wine in a fresh prefix, checks that the stored value survives regedit exports
# and imports between favorites.exe and the Linux favorites byte for byte, drives ide-shell.exe
# with Quendle5.dll on a virtual display, and makes the zip and runs it unpacked.
# Installs mingw-w64, Wine (i386) and the rest when missing. The Linux favorites comes from
# build/ (or $BUILD_DIR), built if needed.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$(date +%s)
say() { echo "windows-test: $*"; }

# wine32 is of Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO dpkg --add-architecture i386
fi
scripts/install-deps.sh g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 \
    xdotool imagemagick locales

# Wine takes the Windows code pages from the locale: en_US.UTF-8 gives ANSI Windows-1252, the
# code page the tests with accented names are written for. glibc must have the locale made:
# under one it lacks, Wine strips the high bit of every argument.
if ! locale -a 2>/dev/null | grep -qix 'en_US.utf-\?8'; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO localedef -i en_US -f UTF-8 en_US.UTF-8
fi
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8

QUENDLE_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
export QUENDLE_QT_WINDOWS
say "Qt for Windows in $QUENDLE_QT_WINDOWS"

cmake --preset windows >/dev/null
cmake --build --preset windows

LINUX_BUILD=${BUILD_DIR:-build}
if [ ! -x "$LINUX_BUILD/tools/favorites/favorites" ]; then
    [ -f "$LINUX_BUILD/CMakeCache.txt" ] || cmake -S . -B "$LINUX_BUILD" -G Ninja >/dev/null
    cmake --build "$LINUX_BUILD" --target favorites
fi

prefix_root=$(mktemp -d "${TMPDIR:-/tmp}/quendle-wine.XXXXXX")
export WINEPREFIX="$prefix_root/prefix"
export WINEDEBUG=-all
stop_wine() {
    cmake/wine-run.sh --stop # only the server of this prefix
    rm -rf "$prefix_root"
}
trap stop_wine EXIT

say "new Wine prefix $WINEPREFIX"
mkdir -p "$WINEPREFIX"
cmake/wine-run.sh wineboot -i >/dev/null 2>&1 || true
WINEPREFIX=$WINEPREFIX wineserver -w
# One server for the whole run: starting one per test costs seconds each. Its output goes
# nowhere: a server started from a test would hold that test's output pipe open.
WINEPREFIX=$WINEPREFIX wineserver -p >/dev/null 2>&1
cmake/wine-run.sh cmd /c exit >/dev/null 2>&1 || true

ctest --preset windows -j "$(nproc)" --timeout 300

tests/windows/regedit-roundtrip.sh build-windows/bin/favorites.exe \
    "$LINUX_BUILD/tools/favorites/favorites"
tests/windows/shell-end-to-end.sh build-windows/bin "$LINUX_BUILD/tools/favorites/favorites"

(cd build-windows && cpack -G ZIP >/dev/null)
tests/windows/zip-check.sh build-windows/quendle-*-win32.zip

say "done in $(( $(date +%s) - started )) s"
