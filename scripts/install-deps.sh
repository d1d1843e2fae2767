#!/bin/sh
# Installs the Debian 12 packages the build, the demo and the tests need (only what is missing).
set -eu
PACKAGES="cmake ninja-build g++ pkg-config python3 \
 qt6-base-dev qt6-webengine-dev libqt6svg6 libgl-dev libxcb1-dev \
 libgumbo-dev libcurl4-openssl-dev libsodium-dev libasound2-dev libsndfile1-dev libsqlite3-dev \
 libcpp-httplib-dev nlohmann-json3-dev libssl-dev \
 libgtest-dev libgmock-dev libbenchmark-dev \
 xvfb xauth fonts-dejavu-core fonts-dejavu-extra binutils dbus-daemon dbus-session-bus-common \
 clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file groff-base lintian"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
