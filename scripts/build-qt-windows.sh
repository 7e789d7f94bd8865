#!/usr/bin/env bash
# Builds qtbase for 32-bit Windows (i686-w64-mingw32, shared DLLs) from Debian's own source
# package, with Debian's Qt of the same version as the host tools, and installs it into a
# cache outside the tree. The cache folder is keyed by Qt's version, the configure options and
# the toolchain file, and is built only when missing (about 18 minutes on two cores). Prints
# the installed prefix as its last line. Expects the packages scripts/windows-test.sh installs.
#   QUENDLE_QT_CACHE   the cache folder (default: $XDG_CACHE_HOME/quendle, else ~/.cache/quendle)
#   DEBIAN_MIRROR, DEBIAN_SECURITY_MIRROR  where the source package comes from
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

# The host tools and the target must be the same Qt: take the version of Debian's.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
upstream=${version%%+*}
upstream=${upstream%%-*}
toolchain=$top/cmake/mingw-w64-i686.cmake

# Only what the project uses: Core, Gui, Widgets and Test with the windows and offscreen
# platforms. Debian strips some 3rdparty folders (wintab among them), so their features are
# off; qwindows.dll does not link with Direct2D off unless DirectWrite 3 is off too; FreeType
# stays on, as the offscreen platform needs it on Windows.
options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_pkg_config=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF
    -DFEATURE_freetype=ON -DINPUT_freetype=qt
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF
)
key=$( { echo "$version"; printf '%s\n' "${options[@]}"; cat "$toolchain"; } | sha256sum | cut -c1-12)
cache=${QUENDLE_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quendle}
prefix=$cache/qt-$upstream-i686-w64-mingw32-$key

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "$cache/build.XXXXXX" 2>/dev/null || { mkdir -p "$cache"; mktemp -d "$cache/build.XXXXXX"; })
trap 'rm -rf "$work"' EXIT
log() { echo "build-qt-windows: $*" >&2; }

# apt-get source with a deb-src entry of its own: the system's sources and lists stay as they are.
log "fetching qt6-base $version from Debian's sources"
apt=$work/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/src"
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
{
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename main"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename-updates main"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security} $codename-security main"
} > "$apt/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
    -o "Acquire::Languages=none" -o "APT::Sandbox::User=root"
)
apt-get -qq "${apt_options[@]}" update >&2
(cd "$apt/src" && apt-get -qq "${apt_options[@]}" source "qt6-base=$version" >&2)
src=$(find "$apt/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { log "the source package did not unpack"; exit 1; }

log "configuring and building qtbase $upstream for i686-w64-mingw32 into $prefix"
cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${options[@]}" >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
rm -rf "$prefix"
cmake --install "$work/build" >/dev/null
touch "$prefix/.complete"
log "done: $(du -sh "$prefix" | cut -f1)"
echo "$prefix"
