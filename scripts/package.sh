#!/bin/sh
# Installs what is missing, builds, and makes the Debian package build/package/varsel-lite_*.deb
# (install it with: sudo apt-get install ./build/package/varsel-lite_*.deb).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && cpack -G DEB)
ls -1 build/package/varsel-lite_*.deb
