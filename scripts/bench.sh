#!/usr/bin/env bash
# The launcher's benchmark against a bare window, under Wine as the tests
# run (scripts/wine-env.sh). It is no test: it asserts nothing and is not
# part of ctest or scripts/test.sh; it prints figures.
#
#   bash scripts/bench.sh [--rounds N] [--idle SECONDS] [--idle-rounds M]
#                         [--client VUQClient.exe] [--build DIR] [--out DIR] [--check]
#
# What runs: the Windows build's timer vuq_bench.exe (tools/bench) starts,
# round after round and in turn, four programs:
#   [1] bare window          tools/bench/bare_window.exe: registers a class,
#                            creates a 240x360 pop-up window, shows it and
#                            paints it once (plain GDI);
#   [2] bare window + GDI+   the same with GDI+ started and painting;
#   [3] launcher, normal look  VUQClient.exe in a game folder laid out by
#                            make-game-folder.sh;
#   [4] launcher, theme look   the same with [Launch.conf] Other=UnNormal
#                            in its ra2md.ini.
# Every program is started the same way (CreateProcess from the timer, in
# its folder) and closed the way a player closes it (WM_CLOSE).
#
# What is measured, per run, from outside the process:
#  - painted: milliseconds from just before CreateProcess until the first
#    complete paint. The timer polls every 5 ms; "completely painted" means
#    the process has a visible top-level window, no visible window of the
#    process (top-level, or any window below one: every control) has a
#    region waiting to be painted (GetUpdateRect), the program's thread
#    then answers a message sent to its window (WM_NULL: answered only when
#    the thread takes messages again, so start-up work that has yet to
#    change the window holds it back) and a second look still finds
#    nothing to paint. So every control has painted what the program gave
#    it by then. It does not look at what reaches the X server.
#    (WaitForInputIdle would not do: under Wine its event is set the first
#    time the program waits on its message queue, during window creation
#    too.) "shown" is when a visible top-level window first appears;
#    "late" counts the runs in which some window needed painting again
#    within 300 ms after the first complete paint (a timer's repaint).
#    --check shows that each of the two signs holds a run back on its own:
#    a window left unpainted for a second, a program busy for a second
#    after its paint.
#  - peak MB: the peak working set (GetProcessMemoryInfo) after those
#    300 ms; "peak end" at the end of the idle time. Under user-mode
#    emulation this includes the emulator's own memory, for every program
#    alike.
#  - idle CPU: user and kernel time of the process over --idle seconds
#    (default 20) with no input, in the first --idle-rounds rounds
#    (default 3); the Wine server's work for the process is not included.
# The table gives medians over --rounds rounds (default 10; the first run
# of each program, a warm-up, is not counted); "x [1]" is the median of the
# per-round ratios painted/painted of the bare window, "+MB [1]" and
# "+MB [2]" the medians of the per-round differences of the peak working
# set against the bare window and the bare window with GDI+.
#
# --client measures another VUQClient.exe (for example an older build's)
# with the timer and stand-ins of the build folder (--build, default
# build/win, VUQ_WIN_BUILD when set). The run's folder is --out (default
# build/bench); its raw.tsv holds every run.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
    sed -n '6,8p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
rounds=10 idle=20 idle_rounds=3 client='' check=0
build=${VUQ_WIN_BUILD:-$repo/build/win}
out=$repo/build/bench
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) rounds=${2:?}; shift ;;
        --idle) idle=${2:?}; shift ;;
        --idle-rounds) idle_rounds=${2:?}; shift ;;
        --client) client=$(realpath "${2:?}"); shift ;;
        --build) build=$(realpath "${2:?}"); shift ;;
        --out) out=$(realpath -m "${2:?}"); shift ;;
        --check) check=1 ;;
        *) usage ;;
    esac
    shift
done

# The build's programs: built when the folder is a configured build.
if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" -j4 --target VUQClient standin_syringe standin_game vuq_bench bare_window >/dev/null
fi
for program in tools/bench/vuq_bench.exe tools/bench/bare_window.exe; do
    if [ ! -f "$build/$program" ]; then
        echo "bench: $build/$program is missing: build the Windows build first (see README)" >&2
        exit 1
    fi
done
[ -n "$client" ] || client=$build/app/VUQClient.exe
[ -f "$client" ] || { echo "bench: no $client" >&2; exit 1; }

# shellcheck source=wine-env.sh
source "$repo/scripts/wine-env.sh"

rm -rf "$out"
mkdir -p "$out"
cp "$build/tools/bench/vuq_bench.exe" "$build/tools/bench/bare_window.exe" "$out/"
for look in normal theme; do
    VUQ_WIN_BUILD=$build bash "$repo/scripts/make-game-folder.sh" "$out/$look"
    cp "$client" "$out/$look/VUQClient.exe"
done
printf '\r\n[Launch.conf]\r\nOther=UnNormal\r\n' >>"$out/theme/ra2md.ini"

# The timer's output goes through a file (Wine's background programs would
# hold a pipe of ours open) and is shown as it comes.
run_timer() {
    : >"$out/bench.log"
    (cd "$out" && exec "$VUQ_WINE_LOADER" ./vuq_bench.exe "$@" </dev/null >"$out/bench.log" 2>&1) &
    local pid=$! rc=0
    tail -n +1 -f --pid=$pid "$out/bench.log"
    wait $pid || rc=$?
    touch "$VUQ_WINE_SESSION/last-use"
    return $rc
}

if [ $check = 1 ]; then
    run_timer --check --subject "painted late" . bare_window.exe late --subject "busy" . bare_window.exe busy
    exit
fi
echo "bench: $rounds rounds, idle CPU over $idle s in $idle_rounds of them; folder $out"
echo "bench: VUQClient.exe is $(stat -c %s "$client") bytes ($client)"
run_timer --rounds "$rounds" --idle "$idle" --idle-rounds "$idle_rounds" --raw raw.tsv \
    --subject "bare window" . bare_window.exe "" \
    --subject "bare window + GDI+" . bare_window.exe gdiplus \
    --subject "launcher, normal look" normal VUQClient.exe "" \
    --subject "launcher, theme look" theme VUQClient.exe ""
