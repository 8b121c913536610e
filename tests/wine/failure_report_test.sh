#!/usr/bin/env bash
# A Windows test program whose checks fail must report each failure, run
# its other tests and end with exit code 1, as it does on Windows, rather
# than end at its first failure.
#   failure_report_test.sh PROBE.exe
set -u
[ $# = 1 ] || { echo "usage: $0 PROBE.exe" >&2; exit 2; }
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
log=$(mktemp "${TMPDIR:-/tmp}/vuq-failure-report.XXXXXX")
trap 'rm -f "$log"' EXIT
bash "$repo/scripts/wine-run.sh" "$1" >"$log" 2>&1
rc=$?
out=$(tr -d '\r' <"$log")
failures=0
expect() {   # expect DESCRIPTION PATTERN
    if grep -q -- "$2" <<<"$out"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
expect "the first failure is reported" "first of two"
expect "the second failure is reported" "second of two"
expect "the next test runs and passes" "OK \] FailureReport.TheNextTestRuns"
expect "the summary names the failed test" "FAILED  \] FailureReport.TwoChecksFail"
if [ "$rc" = 1 ]; then echo "ok: exit code 1"; else echo "FAILED: exit code $rc, not 1"; failures=$((failures + 1)); fi
if [ $failures != 0 ]; then
    echo "--- output"
    echo "$out"
    exit 1
fi
