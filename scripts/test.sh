#!/bin/sh
# Installs what is missing, builds everything and runs every test through CTest:
# the Qt-free logic again under AddressSanitizer + UndefinedBehaviorSanitizer, then the whole
# suite (panel tests offscreen, end-to-end tests with the real engine under Xvfb).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARSEL_PURE_ONLY=ON \
      -DVARSEL_SANITIZE=ON -DVARSEL_BENCH=OFF
cmake --build build-asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$(nproc)")

scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)" -LE e2e
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -L e2e
