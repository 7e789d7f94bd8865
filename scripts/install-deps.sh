#!/usr/bin/env bash
# Installs what the build, the tests and the fuzzers need on Debian 12, and the packages named
# as arguments (scripts/windows-test.sh names its own), skipping apt entirely when everything
# is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config dpkg-dev file help2man lintian
    qt6-base-dev libgl-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang libclang-rt-14-dev
    fonts-liberation2 fonts-dejavu-core xvfb xauth xdotool
    syncthing libcurl4-openssl-dev libtinyxml2-dev
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Another installation running (another build's script, the desktop's updater) is waited
# for, not failed on: apt waits up to 10 minutes for the package manager's lock. Its update
# does not wait for the lock of the package lists, so while another update holds that, the
# update is tried again, for as long again.
apt_get() {
    $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@"
}
for attempt in $(seq 120); do
    if output=$(apt_get update -qq 2>&1); then
        break
    fi
    if [ "$attempt" -eq 120 ] || ! grep -q "Could not get lock" <<<"$output"; then
        echo "$output" >&2
        exit 1
    fi
    [ "$attempt" -gt 1 ] || echo "Waiting for another installation to release the package lists..."
    sleep 5
done
apt_get install -y -qq --no-install-recommends "${missing[@]}"
