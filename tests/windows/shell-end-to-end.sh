#!/usr/bin/env bash
# ide-shell.exe as a user meets it under Wine, with the windows platform on a virtual display:
#  1. it loads Quendle5.dll, which shows the About box; Enter closes it;
#  2. the main window's menu bar has F&avorites in front of &Search (checked with
#     --dump-menu of the same registry, and by opening the menu with Alt+A);
#  3. Alt+A D opens Add To Favorites on the current project, whose folder and name hold
#     accents (C:\Données\Sample\Café.dpr); Enter adds it and the add-in saves at once, in
#     the ANSI code page (Windows-1252 under en_US.UTF-8): favorites.exe list shows it while
#     the shell still runs;
#  4. Alt+A E shows Edit Favorites, Escape closes it; File > Exit ends the shell with status 0;
#  5. regedit /E exports the key and the Linux favorites imports it byte for byte;
#  6. the Linux shell's --dump-menu of the imported value equals the Windows shell's (when a
#     Linux ide-shell is beside the Linux favorites' build).
# Screenshots of each step go to $SCREENSHOTS (default build-windows/screenshots).
# Runs in a fresh Wine prefix and on an Xvfb display of its own; stops both at exit.
#
# Usage: shell-end-to-end.sh WINDOWS_BIN_DIR LINUX_FAVORITES
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 WINDOWS_BIN_DIR LINUX_FAVORITES" >&2
    exit 2
fi
bin=$(realpath "$1")
linux_fav=$(realpath "$2")
linux_shell=$(realpath -m "$(dirname "$linux_fav")/../../bin/ide-shell")
top="$(cd "$(dirname "$0")/../.." && pwd)"
wine_run="$top/cmake/wine-run.sh"
shots=${SCREENSHOTS:-$top/build-windows/screenshots}
mkdir -p "$shots"

work=$(mktemp -d "${TMPDIR:-/tmp}/shell-e2e.XXXXXX")
export WINEPREFIX="$work/prefix"
xvfb_pid=""
shell_pid=""
cleanup() {
    [ -z "$shell_pid" ] || kill "$shell_pid" 2>/dev/null || true
    "$wine_run" --stop
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "shell-end-to-end: FAILED: $*" >&2
    [ -z "${DISPLAY:-}" ] || import -display "$DISPLAY" -window root "$shots/failure.png" 2>/dev/null || true
    exit 1
}
step() { echo "shell-end-to-end: $*"; }
win() { "$wine_run" "$@"; }
shot() { import -display "$DISPLAY" -window root "$shots/$1.png" 2>/dev/null || true; }
# The first window whose title matches, waiting up to $2 seconds.
window() {
    local id="" tries=$(( ${2:-60} * 5 ))
    while [ -z "$id" ] && [ "$tries" -gt 0 ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] || { sleep 0.2; tries=$((tries - 1)); }
    done
    echo "$id"
}
# Until no window's title matches, up to $2 seconds; fails when one still does.
gone() {
    local tries=$(( ${2:-30} * 5 ))
    while [ "$tries" -gt 0 ]; do
        [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)" ] || return 0
        sleep 0.2
        tries=$((tries - 1))
    done
    return 1
}
# Keys to a window. Without a window manager the X focus follows the pointer (Wine keeps
# its own focus among its windows), so the pointer is put on the window first.
keys() {
    local id=$1
    shift
    xdotool mousemove --window "$id" 8 8
    sleep 0.3
    xdotool key --delay 150 "$@"
}

# The main window's keys ($1) open a dialog titled $2; its picture goes to $3.png, and the key
# $4 must close it.
through_dialog() {
    local dialog
    # shellcheck disable=SC2086 # the keys are separate words
    keys "$main" $1
    dialog=$(window "$2" 30)
    [ -n "$dialog" ] || fail "no $2 dialog"
    sleep 1
    shot "$3"
    keys "$dialog" "$4"
    gone "$2" 30 || fail "$4 left the $2 dialog open"
}

step "new Wine prefix and a virtual display"
mkdir -p "$WINEPREFIX"
win wineboot -i >/dev/null 2>&1 || true
drive_c="$WINEPREFIX/drive_c"
[ -d "$drive_c" ] || fail "wineboot made no drive_c in $WINEPREFIX"
# What wineboot started has no display: let it end, so that the shell's processes get one.
WINEPREFIX=$WINEPREFIX wineserver -w
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export QUENDLE_WINE_DISPLAY=$DISPLAY
# Accents in the project's folder and name, as many users' projects have them.
mkdir -p "$drive_c/Données"
cp -r "$top/examples/SampleProject" "$drive_c/Données/Sample"
cp "$drive_c/Données/Sample/Sample.dpr" "$drive_c/Données/Sample/Café.dpr"
project='C:\Données\Sample\Café.dpr'
# What the Windows programs write is in the ANSI code page.
from_ansi() { iconv -f WINDOWS-1252 -t UTF-8; }

step "ide-shell.exe loads Quendle5.dll and shows the About box"
begin=$(date +%s%N)
win "$bin/ide-shell.exe" --project "$project" >"$work/shell.out" 2>&1 &
shell_pid=$!
about=$(window 'About Pindrake' 120)
[ -n "$about" ] || fail "no About box within 120 s: $(cat "$work/shell.out")"
step "About box after $(( ($(date +%s%N) - begin) / 1000000 )) ms"
sleep 1
shot 1-about-box
keys "$about" Return
gone "About Pindrake" 30 || fail "Enter left the About box open"

main=$(window 'IDE Shell' 60)
[ -n "$main" ] || fail "no main window after the About box"
step "main window with the Favorites menu after $(( ($(date +%s%N) - begin) / 1000000 )) ms"
sleep 1
shot 2-main-window
keys "$main" alt+a
sleep 1
shot 3-favorites-menu
xdotool key Escape

step "Add To Favorites on the current project"
through_dialog "alt+a d" 'Add To Favorites' 4-add-dialog Return

step "the favorite is in Wine's registry while the shell runs"
win "$bin/favorites.exe" list 2>&1 | from_ansi >"$work/list.txt" ||
    fail "favorites.exe list: $(cat "$work/list.txt")"
grep -qF "Project \"Café.dpr\" (id 1) $project" "$work/list.txt" ||
    fail "favorites.exe list shows: $(cat "$work/list.txt")"
win "$bin/favorites.exe" check >"$work/check.txt" 2>&1 || fail "favorites.exe check: $(from_ansi <"$work/check.txt")"
keys "$main" alt+a
sleep 1
shot 5-menu-with-favorite
xdotool key Escape

step "Edit Favorites shows it; Escape leaves it unchanged"
through_dialog "alt+a e" 'Edit Favorites' 6-edit-dialog Escape

step "Ctrl+Alt+F finds the favorite by a few of its letters; Escape closes the picker"
keys "$main" ctrl+alt+f
finder=$(window 'Find Favorite' 30)
[ -n "$finder" ] || fail "Ctrl+Alt+F showed no Find Favorite window"
keys "$finder" c a f
sleep 1
shot 7-find-favorite
keys "$finder" Escape
gone 'Find Favorite' 30 || fail "Escape left the Find Favorite window open"

step "File > Exit"
keys "$main" alt+f x
status=0
wait "$shell_pid" || status=$?
shell_pid=""
[ "$status" -eq 0 ] || fail "ide-shell.exe ended with status $status: $(cat "$work/shell.out")"

step "the Windows shell's menu bar, by --dump-menu"
win "$bin/ide-shell.exe" --dump-menu | tr -d '\r' | from_ansi >"$work/windows-menu.txt" ||
    fail "--dump-menu: $(cat "$work/windows-menu.txt")"
grep -q $'^FavoriteMenu\tF&avorites$' "$work/windows-menu.txt" || fail "no Favorites menu: $(cat "$work/windows-menu.txt")"
awk '/^[A-Za-z]/ {print $1}' "$work/windows-menu.txt" | tr '\n' ' ' | grep -q 'EditMenu FavoriteMenu SearchMenu' ||
    fail "Favorites is not in front of Search: $(cat "$work/windows-menu.txt")"
grep -q $'\t&0 Café.dpr$' "$work/windows-menu.txt" || fail "the added favorite is not in the menu"

step "regedit /E, then the Linux favorites imports it byte for byte"
win "$bin/favorites.exe" export-value >"$work/windows.bin" || fail "favorites.exe export-value"
win regedit /E 'C:\exported.reg' 'HKEY_CURRENT_USER\Favorites' </dev/null >/dev/null 2>&1 || fail "regedit /E"
[ -s "$drive_c/exported.reg" ] || fail "regedit /E wrote no file"
"$linux_fav" --registry "$work/linux.reg" import-reg "$drive_c/exported.reg" || fail "import-reg"
"$linux_fav" --registry "$work/linux.reg" export-value >"$work/linux.bin"
cmp "$work/windows.bin" "$work/linux.bin" || fail "the bytes differ"

if [ -x "$linux_shell" ]; then
    step "the Linux shell shows the same menu"
    QT_QPA_PLATFORM=offscreen "$linux_shell" --registry "$work/linux.reg" --dump-menu >"$work/linux-menu.txt" 2>/dev/null ||
        fail "the Linux --dump-menu"
    diff "$work/windows-menu.txt" "$work/linux-menu.txt" || fail "the two shells' menus differ"
fi
step "passed (screenshots in $shots)"
