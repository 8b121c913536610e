#!/usr/bin/env bash
# Runs one Windows program under the project's Wine session (wine-env.sh), in
# the current folder, with its output passed through; its exit code is ours.
#   wine-run.sh PROGRAM.exe [ARGS...]
# Exit codes of our own: 77 when the program cannot run on this machine (a
# 32-bit program where only 64-bit Wine runs: ctest counts it as skipped),
# 124 when it ran longer than VUQ_WINE_TIMEOUT seconds (default 120).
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

# 32 or 64 for a PE program file, nothing for anything else (cmd, notepad).
pe_bits() {
    [ -f "$1" ] || return 0
    local at machine
    at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
    [ -n "$at" ] || return 0
    machine=$(od -An -tx2 -j$((at + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
    case $machine in
        014c) echo 32 ;;
        8664) echo 64 ;;
    esac
}

bits=$(pe_bits "$program")
if [ "$bits" = 32 ] && [ "$VUQ_WINE_BITS" = 64 ]; then
    echo "wine-run: $(basename "$program") is a 32-bit program and this machine runs no 32-bit code: skipped" >&2
    exit 77
fi
if [ "$bits" = 64 ] && [ "$VUQ_WINE_BITS" = 32 ]; then
    echo "wine-run: $(basename "$program") is a 64-bit program and the prefix is 32-bit: skipped" >&2
    exit 77
fi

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
