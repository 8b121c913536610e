# Sourced by the scripts that run our Windows programs under Wine:
#
#     source scripts/wine-env.sh      # prepares and exports the environment
#     vuq_wine prog.exe args...       # runs a program (32- or 64-bit)
#     vuq_wine_stop                   # ends the session (for a trap)
#
# What it sets up, once, and reuses afterwards:
#  - the Wine prefix build/wineprefix: a 64-bit prefix that runs 32-bit
#    programs too (the shipped programs are 32-bit). It is made by 64-bit
#    Wine, and the 32-bit picture decoders are registered once afterwards
#    (see vuq__ensure_prefix). On a machine whose kernel runs no 32-bit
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

# Makes the prefix when it is missing, was left half made or was made by an
# older version of this script (.vuq-settings holds the version), and gives
# it our settings.
#
# The prefix is made by 64-bit Wine: under user-mode emulation a 32-bit step
# of wineboot crashes. That step is what registers the 32-bit picture
# decoders (windowscodecs), without which the 32-bit GDI+ decodes no PNG or
# JPEG at all; it is run once more, alone, afterwards. Last, a 32-bit Windows
# program must run in the prefix, or the shipped programs cannot be tested.
vuq__prefix_settings_version=2
vuq__ensure_prefix() {
    local stamp=$WINEPREFIX/.vuq-settings
    if [ -f "$stamp" ] && [ "$(<"$stamp")" = "$vuq__prefix_settings_version" ]; then
        return 0
    fi
    local started=$SECONDS log=$VUQ_WINE_SESSION/wineboot.log
    if [ -e "$WINEPREFIX" ]; then
        # Ours, made before or half made: started again from nothing.
        timeout 30 wineserver -k {vuq_lock_fd}>&- 2>/dev/null
        rm -rf "$WINEPREFIX"
    fi
    vuq__say "creating the Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # No Mono/Gecko installers (nothing here needs them), no menu entries.
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;$WINEDLLOVERRIDES" \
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
    # A 32-bit Windows program (Wine's own 32-bit cmd) must run and hand back
    # its exit code.
    local rc=0
    vuq_wine "$WINEPREFIX/drive_c/windows/syswow64/cmd.exe" /c exit 7 >>"$log" 2>&1 {vuq_lock_fd}>&- || rc=$?
    if [ $rc != 7 ]; then
        vuq__say "32-bit Windows programs do not run in $WINEPREFIX (exit code $rc, see $log)"
        return 1
    fi
    timeout 60 wineserver -w {vuq_lock_fd}>&-
    echo "$vuq__prefix_settings_version" >"$stamp"
    vuq__say "prefix ready after $((SECONDS - started)) s"
}

vuq__setup() {
    # Already done in this environment (a script that sourced us runs
    # wine-run.sh, ctest runs it many times): skip the slower checks.
    if [ "${VUQ_WINE_CHECKED:-}" != "${VUQ_WINEPREFIX:-}" ]; then
        vuq__ensure_locale
        if ! vuq__runs_32bit; then
            vuq__say "this machine runs no 32-bit programs: run scripts/setup.sh (as root) first"
            return 1
        fi
    fi
    export LC_ALL=zh_CN.UTF-8
    export WINEDEBUG=-all

    # One prefix for 32- and 64-bit programs; Wine's 32-bit loader hands a
    # 64-bit program on to 64-bit Wine by itself.
    export WINEARCH=win64
    export WINEPREFIX=${VUQ_WINEPREFIX:-$vuq_repo/build/wineprefix}
    VUQ_WINE_LOADER=/usr/lib/wine/wine
    case ",${WINEDLLOVERRIDES:-}," in
        *winedbg.exe=d*) ;;
        *) export WINEDLLOVERRIDES="winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" ;;
    esac
    export VUQ_WINE_LOADER
    export VUQ_WINE_CHECKED="${VUQ_WINEPREFIX:-}"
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
