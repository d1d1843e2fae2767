#!/bin/sh
# Builds the libFuzzer targets (build-fuzz/, clang) and runs each for SECONDS (default 60), one
# after another, or FUZZ_JOBS of them at a time. Each target keeps what it finds in
# build-fuzz/fuzz/corpus/<name> (new inputs) and build-fuzz/fuzz/findings/<name> (crashes), and
# writes its log to build-fuzz/fuzz/<name>.log. Extra libFuzzer flags: FUZZ_FLAGS; another build
# folder: FUZZ_BUILD.
#   scripts/fuzz.sh 300                 five minutes per target
#   FUZZ_JOBS=2 scripts/fuzz.sh 300     two targets at a time
#   scripts/fuzz.sh 60 config markup    only these targets
set -eu
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
[ $# -gt 0 ] && shift
ONLY="$*"
JOBS=${FUZZ_JOBS:-1}
scripts/install-deps.sh
BUILD=${FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DVARSEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$BUILD" --target fuzz -j 4

OUT=$BUILD/fuzz
status=0
running=0
pids=""
ran=""
while read -r name seeds; do
    if [ -n "$ONLY" ] && ! printf ' %s ' "$ONLY" | grep -q " $name "; then
        continue
    fi
    ran="$ran $name"
    rm -f "$OUT/$name.log"
    mkdir -p "$OUT/corpus/$name" "$OUT/findings/$name"
    echo "fuzz_$name: $SECONDS_PER_TARGET s"
    # shellcheck disable=SC2086  # the seed folders and the extra flags are word lists
    "$OUT/fuzz_$name" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$OUT/findings/$name/" \
        ${FUZZ_FLAGS:-} "$OUT/corpus/$name" $seeds > "$OUT/$name.log" 2>&1 &
    pids="$pids $!"
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        for pid in $pids; do wait "$pid" || status=1; done
        pids=""
        running=0
    fi
done < "$OUT/targets.txt"
for pid in $pids; do wait "$pid" || status=1; done

for name in $ran; do
    log="$OUT/$name.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    found=$(find "$OUT/findings/$name" -type f | wc -l)
    echo "fuzz_$name: ${runs:-?} runs, $found findings"
done
exit $status
