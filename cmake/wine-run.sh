#!/bin/sh
# Runs a Windows program of the cross build under 32-bit Wine, quietly and, unless DISPLAY is
# given through QUENDLE_WINE_DISPLAY, without a display. WINEPREFIX should name a prefix of
# its own (scripts/windows-test.sh makes a fresh one); when it is unset, a per-user prefix in
# the temporary folder is used rather than ~/.wine. Wine hides the QT_* variables from Windows
# programs and passes WINEQT_* as QT_*, so every QT_* variable is handed on that way.
set -e
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX="${TMPDIR:-/tmp}/quendle-wine32-$(id -u)"
fi
export WINEPREFIX
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts in a new prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export DISPLAY="${QUENDLE_WINE_DISPLAY:-}"

# "wine-run.sh --stop": stops the server of WINEPREFIX and removes its socket folder, which
# the server leaves behind in the temporary folder (/tmp/wine-*/server-DEV-INODE).
if [ "${1:-}" = "--stop" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ -d "$WINEPREFIX" ]; then
        socket="server-$(printf '%x-%x' "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")"
        for dir in "${TMPDIR:-/tmp}"/wine-*/"$socket" /tmp/wine-*/"$socket"; do
            [ -d "$dir" ] || continue
            rm -rf "$dir"
            rmdir "$(dirname "$dir")" 2>/dev/null || true
        done
    fi
    exit 0
fi
for variable in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$variable=\"\$$variable\""
done
exec wine "$@"
