#!/usr/bin/env bash
# Pictures of the Find Favorite picker over a few sample favorites, into the folder given as
# the argument (docs/ by default): a query with its matches in bold (find-favorite-query.png),
# the empty query with the recent favorites first (find-favorite-recent.png) and a query that
# lists missing favorites (find-favorite-missing.png). Runs under Xvfb over the sample project
# copied to ~/projects/Sample of a neutral HOME (scripts/neutral-home.sh); needs a configured
# build directory (build/ or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
out=$(realpath -m "${1:-docs}")
[ -f "$BUILD_DIR/build.ninja" ] || cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target grab_find

mkdir -p "$out"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" scripts/neutral-home.sh xvfb-run -a -s "-screen 0 1280x800x24" \
    sh -c '"$0" "$1" "$HOME/projects/Sample"' "$BUILD_DIR/tests/dialogs/find/grab_find" "$out"
