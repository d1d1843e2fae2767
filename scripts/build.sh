#!/bin/sh
# Configures and builds the full program, the library, the emulator and the tests into build/
# (VARSEL_JOBS parallel jobs, default 4: the build machine is shared).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${VARSEL_JOBS:-4}"
