#!/usr/bin/env bash
# Keeps the virtual display of a Wine session (started by wine-env.sh, in a
# session of its own): starts Xvfb on a free display, writes the display
# number to SESSION/display, and ends the display once the session has been
# idle - no wine server of the prefix running and no use for VUQ_WINE_IDLE
# seconds - or when it is stopped.
#   wine-display-keeper.sh SESSION_FOLDER PREFIX
set -u
session=$1
export WINEPREFIX=$2
idle=${VUQ_WINE_IDLE:-300}

echo $$ >"$session/keeper.pid"

# Xvfb picks a free display itself and tells it on descriptor 3 once it
# accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$session/display.new" &
xvfb=$!
echo "$xvfb" >"$session/xvfb.pid"
for _ in $(seq 1 200); do
    [ -s "$session/display.new" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$session/display.new" ]; then
    echo "Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null
    exit 1
fi
tr -d '\n' <"$session/display.new" >"$session/display"
rm -f "$session/display.new"

stop() {
    kill "$xvfb" 2>/dev/null
    rm -f "$session/display" "$session/xvfb.pid" "$session/keeper.pid"
    exit 0
}
trap stop TERM INT

# Is a wine server of the prefix running? Its working folder is named after
# the prefix folder's device and inode.
server_running() {
    local tag pid
    tag=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX" 2>/dev/null)) || return 1
    for pid in $(pgrep '^wineserver'); do
        case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in
            */"$tag") return 0 ;;
        esac
    done
    return 1
}

while :; do
    sleep 5 &
    wait $!
    kill -0 "$xvfb" 2>/dev/null || stop
    # Under the session lock: a wine-run.sh that holds it is about to use
    # the display (and starts a server before it lets go).
    exec {lock}>"$session/lock"
    flock "$lock"
    last=$(stat -c %Y "$session/last-use" 2>/dev/null || echo 0)
    if [ $(($(date +%s) - last)) -ge "$idle" ] && ! server_running; then
        stop
    fi
    exec {lock}>&-
done
