# Sourced by the scripts that run our Windows programs under Wine:
#
#     source scripts/wine-env.sh      # prepares and exports the environment
#     vuq_wine prog.exe args...       # runs a program (32- or 64-bit)
#     vuq_wine_stop                   # ends the session (for a trap)
#
# What it sets up, once, and reuses afterwards:
#  - the Wine prefix build/wineprefix: a 64-bit prefix that runs 32-bit
#    programs too (the shipped programs are 32-bit). It is made by 64-bit
#    Wine and used only once a check has found its 32-bit half whole; one
#    that is not is made again (see vuq__ensure_prefix). On a machine whose
#    kernel runs no 32-bit
#    Linux code, 32-bit Wine runs through user-mode emulation, registered by
#    scripts/setup.sh (see scripts/README-harness.md);
#  - the players' locale, zh_CN.UTF-8, so that Wine's ANSI code page is 936;
#  - a virtual X display (Xvfb) when DISPLAY is not set, and one persistent
#    wine server; both end by themselves after VUQ_WINE_IDLE seconds without
#    use (default 300), or at once with vuq_wine_stop;
#  - no crash debugger: a program that crashes ends at once with an error
#    instead of waiting in winedbg for the time limit.
#
# Settings from the environment:
#   VUQ_WINEPREFIX    another prefix folder
#   VUQ_WINE_IDLE     seconds an unused session lives on
#   VUQ_WINE_PREFIX_TRIES  how often a prefix is made before giving up (3)
#
# Everything the session keeps lives beside the prefix, in PREFIX.session/.

vuq_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

vuq__say() { echo "wine-env: $*" >&2; }

# True when 32-bit Linux programs start here, natively or through the
# emulation that setup.sh registers (Wine's 32-bit loader is one).
vuq__runs_32bit() {
    [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

# The players' locale; generated when missing (needs root).
vuq__ensure_locale() {
    if locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
        return 0
    fi
    if [ "$(id -u)" = 0 ] && [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
        vuq__say "generating the zh_CN.UTF-8 locale"
        if ! grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen; then
            echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
        fi
        locale-gen >/dev/null 2>&1
    fi
    locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8' ||
        vuq__say "warning: no zh_CN.UTF-8 locale: Wine's code page will not be 936"
}

# Runs a Windows program (or a Wine tool such as wineboot) with the loader
# that fits the prefix.
vuq_wine() {
    "$VUQ_WINE_LOADER" "$@"
}

# Starts the virtual display (and its keeper, which ends it once the session
# is idle) unless one of ours is running. Called with the session lock held.
vuq__ensure_display() {
    local s=$VUQ_WINE_SESSION pid= display=
    [ -f "$s/xvfb.pid" ] && read -r pid <"$s/xvfb.pid"
    [ -f "$s/display" ] && read -r display <"$s/display"
    if [ -n "$pid" ] && [ -n "$display" ] && kill -0 "$pid" 2>/dev/null; then
        export DISPLAY=":$display"
        return 0
    fi
    command -v Xvfb >/dev/null || { vuq__say "Xvfb is missing (run scripts/setup.sh)"; return 1; }
    rm -f "$s/display" "$s/xvfb.pid" "$s/keeper.pid"
    setsid bash "$vuq_repo/scripts/wine-display-keeper.sh" "$s" "$WINEPREFIX" \
        </dev/null >>"$s/keeper.log" 2>&1 {vuq_lock_fd}>&- &
    local i
    for i in $(seq 1 200); do
        [ -s "$s/display" ] && break
        sleep 0.05
    done
    if [ ! -s "$s/display" ]; then
        vuq__say "the virtual display did not start (see $s/keeper.log)"
        return 1
    fi
    export DISPLAY=":$(cat "$s/display")"
}

# The check of a prefix's 32-bit half (scripts/prefix-check.c), built for
# the session when missing or older than its source.
vuq__check_program() {
    local src=$vuq_repo/scripts/prefix-check.c exe=$VUQ_WINE_SESSION/prefix-check.exe
    if [ ! -f "$exe" ] || [ "$src" -nt "$exe" ]; then
        command -v i686-w64-mingw32-gcc >/dev/null ||
            { vuq__say "i686-w64-mingw32-gcc is missing (run scripts/setup.sh)"; return 1; }
        i686-w64-mingw32-gcc -O2 -s -o "$exe.new" "$src" -lole32 >>"$VUQ_WINE_SESSION/check.log" 2>&1 ||
            { vuq__say "the prefix check did not build (see $VUQ_WINE_SESSION/check.log)"; return 1; }
        mv -f "$exe.new" "$exe"
    fi
    echo "$exe"
}

# True when the prefix is whole: the check, a 32-bit Windows program, ran in
# it and found everything that the 32-bit set-up writes and our tests stand
# on. Its findings go to the log named by $1.
vuq__prefix_whole() {
    local log=$1 exe out rc=0 found=$VUQ_WINE_SESSION/check.out
    exe=$(vuq__check_program) || return 1
    # The session's server: the check is often its first program. Its output
    # goes through a file: Wine's background programs, which it may start,
    # would hold a pipe open for as long as the server lives.
    wineserver -p"$VUQ_WINE_IDLE" </dev/null >>"$VUQ_WINE_SESSION/wineserver.log" 2>&1 {vuq_lock_fd}>&-
    timeout 120 "$VUQ_WINE_LOADER" "$exe" </dev/null >"$found" 2>>"$log" {vuq_lock_fd}>&- || rc=$?
    out=$(tr -d '\r' <"$found")
    printf 'prefix check (exit code %s):\n%s\n' "$rc" "$out" >>"$log"
    [ $rc = 0 ] && [ "$out" = "prefix whole" ] && return 0
    vuq__say "the prefix $WINEPREFIX is not whole (exit code $rc):"
    printf '%s\n' "$out" | sed 's/^/wine-env:   /' >&2
    return 1
}

# Makes the prefix once, from nothing. False when a step failed.
#
# The prefix is made by 64-bit Wine, which runs the 32-bit half of the
# set-up in a 32-bit process of its own. Under user-mode emulation such a
# process (without the large-address-aware flag) has only about 111 MB of
# address space, and that one loads library after library to register them;
# loads fail there with status c0000017 (no memory):
#  - the picture decoders' library (windowscodecs) never gets registered in
#    that process; it is registered afterwards, alone, in a fresh one;
#  - the media library (winegstreamer) delay-loads mfplat.dll while it
#    registers, and when that load fails the delay-load hook ends the whole
#    32-bit step: every registration and registry value after it is lost
#    (the 32-bit Windows version values among them). The first 32-bit
#    process on a machine also builds fontconfig's 32-bit font caches, which
#    leaves it even less room: that is when it struck. Nothing here plays
#    media through that library, so it is not loaded while the prefix is made.
vuq__make_prefix() {
    local log=$1
    if [ -e "$WINEPREFIX" ]; then
        timeout 30 wineserver -k {vuq_lock_fd}>&- 2>/dev/null
        rm -rf "$WINEPREFIX"
    fi
    mkdir -p "$WINEPREFIX"
    # No Mono/Gecko installers (nothing here needs them), no menu entries,
    # no media library (above).
    WINEDLLOVERRIDES="mscoree,mshtml,winegstreamer=;winemenubuilder.exe=d;$WINEDLLOVERRIDES" \
        /usr/lib/wine/wine64 wineboot -i >>"$log" 2>&1 {vuq_lock_fd}>&-
    # Until its server has ended and written the registry, a prefix is not
    # made (the server of wineboot lingers a few seconds).
    timeout 60 wineserver -w {vuq_lock_fd}>&-
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
        vuq__say "wineboot failed (see $log)"
        return 1
    fi
    if ! vuq_wine regsvr32 /s windowscodecs.dll >>"$log" 2>&1 {vuq_lock_fd}>&-; then
        vuq__say "the 32-bit picture decoders could not be registered (see $log)"
        return 1
    fi
    # Windows not managed by a window manager: there is none on the virtual
    # display, and Wine would wait two seconds for one whenever a window is
    # hidden or destroyed.
    if ! vuq_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
        >>"$log" 2>&1 {vuq_lock_fd}>&-; then
        vuq__say "could not set up the prefix (see $log)"
        return 1
    fi
    timeout 60 wineserver -w {vuq_lock_fd}>&-
}

# Makes sure the prefix is whole before anything runs in it (see "The
# prefix" in scripts/README-harness.md). A prefix made earlier is checked
# once per environment that sources this script (VUQ_WINE_CHECKED); one that
# is missing, was made by an older version of this script (.vuq-settings
# holds the version) or is not whole is made again, up to
# VUQ_WINE_PREFIX_TRIES times (default 3).
vuq__prefix_settings_version=3
vuq__ensure_prefix() {
    local stamp=$WINEPREFIX/.vuq-settings log=$VUQ_WINE_SESSION/wineboot.log
    if [ -f "$stamp" ] && [ "$(<"$stamp")" = "$vuq__prefix_settings_version" ]; then
        [ "${VUQ_WINE_CHECKED:-}" = "$WINEPREFIX" ] && return 0
        if vuq__prefix_whole "$log"; then
            return 0
        fi
        vuq__say "making the prefix again"
    fi
    local tries=${VUQ_WINE_PREFIX_TRIES:-3} try started
    for try in $(seq 1 "$tries"); do
        started=$SECONDS
        vuq__say "creating the Wine prefix $WINEPREFIX (try $try of $tries)"
        echo "=== $(date '+%F %T') making the prefix, try $try of $tries" >>"$log"
        if vuq__make_prefix "$log" && vuq__prefix_whole "$log"; then
            echo "$vuq__prefix_settings_version" >"$stamp"
            vuq__say "prefix ready after $((SECONDS - started)) s"
            return 0
        fi
    done
    vuq__say "no whole prefix after $tries tries: see $log"
    return 1
}

vuq__setup() {
    # One prefix for 32- and 64-bit programs; Wine's 32-bit loader hands a
    # 64-bit program on to 64-bit Wine by itself.
    export WINEARCH=win64
    export WINEPREFIX=${VUQ_WINEPREFIX:-$vuq_repo/build/wineprefix}
    # Already done in this environment (a script that sourced us runs
    # wine-run.sh, ctest runs it many times): skip the slower checks, the
    # prefix's among them.
    if [ "${VUQ_WINE_CHECKED:-}" != "$WINEPREFIX" ]; then
        vuq__ensure_locale
        if ! vuq__runs_32bit; then
            vuq__say "this machine runs no 32-bit programs: run scripts/setup.sh (as root) first"
            return 1
        fi
    fi
    export LC_ALL=zh_CN.UTF-8
    export WINEDEBUG=-all

    VUQ_WINE_LOADER=/usr/lib/wine/wine
    case ",${WINEDLLOVERRIDES:-}," in
        *winedbg.exe=d*) ;;
        *) export WINEDLLOVERRIDES="winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" ;;
    esac
    export VUQ_WINE_LOADER
    export VUQ_WINE_SESSION=$WINEPREFIX.session
    VUQ_WINE_IDLE=${VUQ_WINE_IDLE:-300}
    export VUQ_WINE_IDLE
    [ -d "$VUQ_WINE_SESSION" ] || mkdir -p "$VUQ_WINE_SESSION" || return 1

    # One at a time from here: parallel tests share the session.
    exec {vuq_lock_fd}>"$VUQ_WINE_SESSION/lock"
    flock "$vuq_lock_fd"
    local rc=0
    if [ -z "${DISPLAY:-}" ] || [ "${VUQ_WINE_OWN_DISPLAY:-}" = "$DISPLAY" ]; then
        vuq__ensure_display || rc=1
        export VUQ_WINE_OWN_DISPLAY=${DISPLAY:-}
    fi
    [ $rc = 0 ] && { vuq__ensure_prefix || rc=1; }
    [ $rc = 0 ] && export VUQ_WINE_CHECKED=$WINEPREFIX
    # A server that stays for VUQ_WINE_IDLE seconds after its last program;
    # the answer is 2 when one is running already.
    # Neither the server nor Wine's own background programs (started with the
    # first program of a new server) may keep our caller's output open: ctest
    # waits for the output of a test until every process holding it is gone.
    if [ $rc = 0 ]; then
        local serverlog=$VUQ_WINE_SESSION/wineserver.log
        if wineserver -p"$VUQ_WINE_IDLE" </dev/null >>"$serverlog" 2>&1 {vuq_lock_fd}>&-; then
            "$VUQ_WINE_LOADER" cmd /c exit </dev/null >>"$serverlog" 2>&1 {vuq_lock_fd}>&- || true
        fi
    fi
    touch "$VUQ_WINE_SESSION/last-use"
    exec {vuq_lock_fd}>&-
    return $rc
}

# Ends the session: every Wine program of the prefix, its server, and the
# virtual display we started.
vuq_wine_stop() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
    local s=${VUQ_WINE_SESSION:-} pid
    [ -n "$s" ] || return 0
    for pid in $(cat "$s/keeper.pid" "$s/xvfb.pid" 2>/dev/null); do
        kill "$pid" 2>/dev/null
    done
    rm -f "$s/display" "$s/xvfb.pid" "$s/keeper.pid"
    return 0
}

vuq__setup
