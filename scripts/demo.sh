#!/bin/sh
# Installs what is missing, builds, starts the local game emulator and the program pointed at it.
# The program runs in build/demo (its config.ex, settings.ini and BugsReport.txt live there).
# Log in with the demo account: login "demo", password "demo".
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

DEMO=build/demo
mkdir -p "$DEMO"
cp -r build/bin/sound "$DEMO/" 2>/dev/null || true

SIM_PID=""
if [ -x build/bin/gamesim ]; then
    # The emulator writes the program's settings.ini itself: each city has a host of its own.
    build/bin/gamesim --port 0 --settings "$DEMO/settings.ini" > "$DEMO/gamesim.out" 2>&1 &
    SIM_PID=$!
    trap 'kill $SIM_PID 2>/dev/null || true' EXIT INT TERM
    PORT=""
    for _ in $(seq 1 50); do
        PORT=$(sed -n 's/^gamesim listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$DEMO/gamesim.out" | head -n 1)
        [ -n "$PORT" ] && break
        sleep 0.1
    done
    [ -n "$PORT" ] || { echo "the game emulator did not start"; exit 1; }
    BASE="http://127.0.0.1:$PORT"
    echo "Game emulator at $BASE (login demo / password demo)"
fi

cd "$DEMO"
# Without a session bus the engine's D-Bus clients would autolaunch a bus daemon that outlives the
# program: give it a bus that ends with it.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    dbus-run-session -- ../bin/varsel "$@"
else
    ../bin/varsel "$@"
fi
