#!/bin/sh
# Installs what is missing, builds everything and runs every test through CTest:
# the Qt-free logic again under AddressSanitizer + UndefinedBehaviorSanitizer, one replay of each
# fuzz target's seed corpus (clang, libFuzzer), then the whole suite (panel tests offscreen,
# end-to-end tests with the real engine under Xvfb, inside a session bus of their own).
# Ends with a check that no process of the run is left behind.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# Every process of the run inherits this mark, daemons started on the way too.
VARSEL_TEST_RUN="$$-$(date +%s)"
export VARSEL_TEST_RUN
JOBS=$(nproc)
[ "$JOBS" -gt 4 ] && JOBS=4

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARSEL_PURE_ONLY=ON \
      -DVARSEL_SANITIZE=ON -DVARSEL_BENCH=OFF
cmake --build build-asan -j "$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$JOBS")

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DVARSEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz --target fuzz -j "$JOBS"
(cd build-fuzz && ctest --output-on-failure -j "$JOBS" -L fuzz)

scripts/build.sh
(cd build && ctest --output-on-failure -j "$JOBS" -LE e2e)
# Without a session bus the engine's D-Bus clients would autolaunch a bus daemon that outlives
# the run; dbus-run-session ends its bus with the command.
(cd build && dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure -L e2e)

# Any process still carrying the mark of this run was left behind by it (a second look lets a
# process that is on its way out go).
marked() {
    for env in /proc/[0-9]*/environ; do
        pid=${env#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] && continue
        if { tr '\0' '\n' < "$env"; } 2>/dev/null | grep -qx "VARSEL_TEST_RUN=$VARSEL_TEST_RUN"; then
            echo "$pid"
        fi
    done
}
if [ -n "$(marked)" ]; then
    sleep 2
    left=$(marked)
    if [ -n "$left" ]; then
        echo "Processes left behind by the test run:"
        for pid in $left; do
            echo "  $pid $({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null)"
        done
        exit 1
    fi
fi
echo "All tests passed; no process of the run left behind."
