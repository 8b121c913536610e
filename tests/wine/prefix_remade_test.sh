#!/usr/bin/env bash
# The harness uses only a whole prefix: a prefix of its own (not the shared
# one) is made, then loses its 32-bit Windows version values the way a
# broken set-up leaves it; the next environment that uses it must notice and
# make it again, after which the values are back.
#   prefix_remade_test.sh WORK_FOLDER
set -u
[ $# = 1 ] || { echo "usage: $0 WORK_FOLDER" >&2; exit 2; }
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work" || exit 1
trap 'rm -rf "$work"' EXIT

version_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
failures=0
check() {   # check DESCRIPTION TEST...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# use_prefix LOG [COMMANDS]: a new environment (as a new run of a script
# would be) that sources the harness for the test's prefix and runs the
# commands in it; the harness's messages go to LOG.
use_prefix() {
    local log=$1
    shift
    env -u VUQ_WINE_CHECKED -u DISPLAY -u VUQ_WINE_OWN_DISPLAY VUQ_WINEPREFIX="$work/prefix" \
        bash -c 'source "$0/scripts/wine-env.sh" || exit 1; rc=0; eval "$1" || rc=$?; vuq_wine_stop; exit $rc' \
        "$repo" "${1:-true}" >"$log" 2>&1
}

use_prefix "$work/first.log"
rc=$?
check "a new prefix is made and found whole (exit code $rc)" [ $rc = 0 ]
check "the new prefix is reported ready" grep -q 'prefix ready' "$work/first.log"

use_prefix "$work/break.log" "
    for v in CurrentVersion CurrentBuildNumber ProductName; do
        vuq_wine reg delete '$version_key' /v \$v /f /reg:32 || exit 1
    done"
check "the 32-bit version values could be removed" [ $? = 0 ]

use_prefix "$work/again.log" "vuq_wine reg query '$version_key' /v CurrentVersion /reg:32 >'$work/query.txt'"
rc=$?
check "the broken prefix is noticed" grep -q 'missing: the version value CurrentVersion' "$work/again.log"
check "the broken prefix is made again" grep -q 'making the prefix again' "$work/again.log"
check "the remade prefix is used (exit code $rc)" [ $rc = 0 ]
check "the 32-bit version value is back" grep -q 'CurrentVersion.*REG_SZ' "$work/query.txt"

if [ $failures != 0 ]; then
    for f in first break again; do
        echo "--- $f.log"
        cat "$work/$f.log"
    done
    exit 1
fi
