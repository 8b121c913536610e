#!/usr/bin/env bash
# Runs the launcher on a demo game folder under Wine.
#
#   bash scripts/demo.sh [FOLDER]
#
# Installs what is missing, builds the Windows programs, lays out a demo game
# folder (default build/demo: a ra2md.ini, the stand-in injector and game,
# and VUQClient.exe) and starts the launcher there. With a display (DISPLAY
# set) the launcher runs until you close it. Without one it runs on a virtual
# display (Xvfb): after a few seconds a screenshot is saved as
# FOLDER/screenshot.png and the launcher is closed.
#
# The launcher shown is the shipped 32-bit program (build/win).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
folder=$(realpath -m "${1:-build/demo}")

bash scripts/setup.sh
had_display=${DISPLAY:-}
# shellcheck source=wine-env.sh
source scripts/wine-env.sh
trap vuq_wine_stop EXIT

build=build/win
toolchain=cmake/mingw-i686.cmake
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$build" -j"$(nproc)" --target VUQClient standin_syringe standin_game

rm -rf "$folder"
VUQ_WIN_BUILD=$repo/$build bash scripts/make-game-folder.sh "$folder"
cd "$folder"
echo "demo: game folder $folder"

# The launcher gets no arguments: each one would stand in front of the
# command text it passes to the game.
if [ -n "$had_display" ]; then
    vuq_wine ./VUQClient.exe
    exit 0
fi

vuq_wine ./VUQClient.exe &
client=$!
if command -v import >/dev/null; then
    # The screen is taken once the launcher has finished drawing: two
    # captures a second apart that are the same (at most 40 s; a start under
    # emulation is slower).
    shot=$folder/screenshot.png previous=$folder/.previous.png
    sleep 2
    for _ in $(seq 1 40); do
        import -display "$DISPLAY" -window root "$shot" 2>/dev/null || break
        if [ -f "$previous" ] && cmp -s <(convert "$shot" rgb:-) <(convert "$previous" rgb:-); then
            break
        fi
        cp "$shot" "$previous"
        sleep 1
    done
    rm -f "$previous"
    [ -f "$shot" ] && echo "demo: screenshot saved as $shot"
else
    sleep 10
fi
vuq_wine taskkill /f /im VUQClient.exe >/dev/null 2>&1 || kill "$client" 2>/dev/null || true
wait "$client" 2>/dev/null || true
