#!/usr/bin/env bash
# Runs the display-mode tool as the launcher carries it (the padded
# setres.bin, under a program name) with each kind of argument, and checks
# its exit code and what it says.
#   setres_test.sh SETRES.bin
# The display may refuse a change (Wine refuses every colour-depth switch);
# where it does, the tool must say so and end with 1.
set -u
[ $# = 1 ] || { echo "usage: $0 SETRES.bin" >&2; exit 2; }
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vuq-setres.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/setres.exe" || exit 1
cd "$work" || exit 1

failures=0
out= rc=
run() {   # run ARGS...: sets out and rc
    bash "$repo/scripts/wine-run.sh" setres.exe "$@" >out.txt 2>&1
    rc=$?
    out=$(tr -d '\r' <out.txt)
}
check() {   # check DESCRIPTION TEST...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        echo "  exit code $rc, output:"
        printf '%s\n' "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}
says() { printf '%s\n' "$out" | grep -qF -- "$1"; }

# No argument: the current mode, exit 0. Its resolution is the starting
# point of the cases below.
run
check "no argument shows the current mode and ends with 0" \
    test "$rc" = 0 -a -n "$(printf '%s\n' "$out" | grep -E '^current display mode: [0-9]+x[0-9]+, [0-9]+ bits, [0-9]+ Hz$')"
current=$(printf '%s\n' "$out" | sed -n 's/^current display mode: \([0-9]*x[0-9]*\),.*/\1/p')
[ -n "$current" ] || { echo "FAILED: no current mode to go on from"; exit 1; }
width=${current%x*} height=${current#*x}

# The current resolution asked for again: nothing to refuse.
run "w$width" "h$height"
check "w and h of the current mode are set, exit 0" \
    eval 'test "$rc" = 0 && says "display mode set: ${width}x${height},"'

# A resolution no display has: refused, said, exit 1.
run w12345 h6789
check "an impossible resolution is refused with exit code 1" \
    eval 'test "$rc" = 1 && says "the display refused the mode" && says "asked for: 12345x6789,"'

# b16, b32 and f: only that field changes; the rest stays the current mode.
# Set (0) or refused (1), the answer and the message must agree.
for args in b16 b32 B16 f60; do
    run "$args"
    case $args in
        [bB]*) want="${width}x${height}, ${args:1} bits," ;;
        f*) want="${width}x${height}, " ;;
    esac
    check "$args changes only its own field and the answer agrees with the exit code" \
        eval 'says "$want" && { { test "$rc" = 0 && says "display mode set:"; } ||
                                { test "$rc" = 1 && says "the display refused the mode"; }; }'
    if [ "${args:0:1}" = f ]; then
        check "f60 asks for 60 Hz" eval 'says ", 60 Hz"'
    fi
done

# Bad arguments: exit 1 with the usage, before anything is changed.
for args in x5 b15 b w wabc h0 w-800 "b16 z" "w800 h600x"; do
    # shellcheck disable=SC2086
    run $args
    bad=${args##* }
    [ "$args" = "b16 z" ] && bad=z
    check "bad argument '$args' is refused with exit code 1" \
        eval 'test "$rc" = 1 && says "unknown argument \"$bad\"" && says "usage: setres" && ! says "display mode set"'
done

echo "$failures failed"
[ $failures = 0 ]
