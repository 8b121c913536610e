#!/usr/bin/env bash
# Runs the scenario program under the project's Wine session (wine-run.sh)
# with what it needs in its environment:
#   run_scenarios.sh SCENARIOS.exe CLIENT.exe SYRINGE.exe GAME.exe WORK_DIR [TEST ARGS...]
# The game folders are laid out in WORK_DIR/games (or VUQ_GAMES), the
# screenshots kept in WORK_DIR/artifacts (or VUQ_ARTIFACTS). The exit code is
# the program's.
set -u
if [ $# -lt 5 ]; then
    echo "usage: $0 SCENARIOS.exe CLIENT.exe SYRINGE.exe GAME.exe WORK_DIR [TEST ARGS...]" >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
program=$1
export VUQ_CLIENT_EXE=$2 VUQ_SYRINGE_EXE=$3 VUQ_GAME_EXE=$4
work=$5
shift 5
export VUQ_GAMES=${VUQ_GAMES:-$work/games}
export VUQ_ARTIFACTS=${VUQ_ARTIFACTS:-$work/artifacts}
# A scenario gives up on its own well before this.
export VUQ_WINE_TIMEOUT=${VUQ_WINE_TIMEOUT:-150}
mkdir -p "$VUQ_GAMES" "$VUQ_ARTIFACTS" || exit 1
# A scenario that holds a file in place (chattr +i) lets it go when it ends;
# one that crashed did not, and its game folder could not be emptied.
chattr -R -i "$VUQ_GAMES" >/dev/null 2>&1 || true
# A scenario that lays its game folder on a small file system of its own
# takes it away when it ends; one that crashed did not.
games_real=$(realpath -m "$VUQ_GAMES")
unmount_small_disks() {
    local _ target _rest
    while read -r _ target _rest; do
        case "$target" in
            "$games_real"/*) umount -l "$target" 2>/dev/null ;;
        esac
    done < <(tac /proc/mounts)
}
unmount_small_disks
bash "$repo/scripts/wine-run.sh" "$program" "$@"
rc=$?
unmount_small_disks
# A scenario that failed, or whose program crashed, may have left the
# launcher or the stand-ins running from its game folder: they would stand
# in the way of the scenarios after it (each runs alone). Wine's own process
# list may have lost them already, so they are looked for among this
# machine's processes, by the game folders in their command lines.
if [ $rc != 0 ]; then
    games_windows="Z:$(realpath -m "$VUQ_GAMES" | tr / '\\')\\"
    for cmdline in /proc/[0-9]*/cmdline; do
        if tr '\0' ' ' <"$cmdline" 2>/dev/null | grep -qiF -- "$games_windows"; then
            pid=${cmdline#/proc/}
            kill -9 "${pid%/cmdline}" 2>/dev/null
        fi
    done
fi
exit $rc
