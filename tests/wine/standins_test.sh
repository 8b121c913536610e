#!/usr/bin/env bash
# Lays out game folders with scripts/make-game-folder.sh, checks what it
# put there, then runs the stand-ins' test program inside a full one.
#   standins_test.sh STANDINS_TEST.exe      (VUQ_WIN_BUILD: the Windows build)
set -u
program=$1
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vuq-standins.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() {   # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

bash "$repo/scripts/make-game-folder.sh" "$work/game" || exit 1
check "full folder has the settings file and both programs" \
    test -f "$work/game/ra2md.ini" -a -f "$work/game/Syringe.exe" -a -f "$work/game/VUQ.exe"
for section in Video Audio MultiPlayer; do
    check "ra2md.ini has [$section] on a CR LF line" grep -q "^\[$section\]"$'\r'"\$" "$work/game/ra2md.ini"
done
check "ra2md.ini is GBK text" grep -q $'^Handle=\xd6\xb8\xbb\xd3\xb9\xd9\r$' "$work/game/ra2md.ini"

bash "$repo/scripts/make-game-folder.sh" "$work/bare" --no-ini --no-injector --no-game || exit 1
check "--no-ini --no-injector --no-game leave the folder empty" \
    test -z "$(ls -A "$work/bare" | grep -v '^VUQClient.exe$')"
bash "$repo/scripts/make-game-folder.sh" "$work/x" --no-such-option 2>/dev/null
check "an unknown option is refused" test $? = 2

[ $failures = 0 ] || exit 1
cd "$work/game" && bash "$repo/scripts/wine-run.sh" "$program"
