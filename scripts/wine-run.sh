#!/usr/bin/env bash
# Runs one Windows program under the project's Wine session (wine-env.sh), in
# the current folder, with its output passed through; its exit code is ours.
#   wine-run.sh PROGRAM.exe [ARGS...]
# 32- and 64-bit programs both run (one prefix for both). Exit code of our
# own: 124 when it ran longer than VUQ_WINE_TIMEOUT seconds (default 120).
set -u
if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-env.sh
source "$here/wine-env.sh" || exit 1

program=$1
shift

limit=${VUQ_WINE_TIMEOUT:-120}
# The program's output goes through a file: Wine's own background programs
# (services.exe and friends), which the program may start, live on after it
# and would keep a pipe of ours open, and ctest waits for a test's output
# until every process holding it is gone.
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
timeout -k 10 "$limit" "$VUQ_WINE_LOADER" "$program" "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
if [ $rc = 124 ]; then
    echo "wine-run: $(basename "$program") still ran after $limit s: stopped" >&2
fi
touch "$VUQ_WINE_SESSION/last-use" 2>/dev/null
exit $rc
