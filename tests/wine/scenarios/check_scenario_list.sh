#!/usr/bin/env bash
# Checks that the scenario program holds exactly the scenarios that ctest
# runs (read from its source at configure time): lists its tests under Wine
# and compares the two lists.
#   check_scenario_list.sh SCENARIOS.exe NAME...
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
program=$1
shift
listing=$(bash "$repo/scripts/wine-run.sh" "$program" --gtest_list_tests)
rc=$?
[ $rc -eq 0 ] || { echo "$listing"; exit $rc; }
# "Suite." lines, then "  Name" lines (anything after the name dropped).
built=$(printf '%s\n' "$listing" | tr -d '\r' | awk '
    /^[^ ].*\.$/ { suite = substr($0, 1, length($0) - 1); next }
    /^  [^ ]/    { print suite "." $1 }' | sort)
registered=$(for name in "$@"; do echo "Scenario.$name"; done | sort)
if [ "$built" != "$registered" ]; then
    echo "the scenario program and the registered scenarios differ (< in the program, > registered):"
    diff <(echo "$built") <(echo "$registered")
    exit 1
fi
echo "$(echo "$built" | wc -l) scenarios, all registered"
