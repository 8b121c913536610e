#!/usr/bin/env bash
# Checks the shipped launcher, the 32-bit VUQClient.exe, without running it:
#   check_shipped_client.sh VUQClient.exe [OBJDUMP]
#  - a PE32 program for i386, Windows GUI subsystem, subsystem version 5.0
#    or lower (it must start on Windows 2000 and XP);
#  - it imports Windows' own DLLs only: no compiler run-time DLLs beside it;
#  - it carries a manifest resource that asks for the Common Controls 6.0.0.0
#    and has no <compatibility> section.
# Prints one line per finding; the exit code is 1 when any check failed.
set -u
# objdump's findings are parsed: untranslated, whatever the caller's locale.
export LC_ALL=C LANGUAGE=
if [ $# -lt 1 ]; then
    echo "usage: $0 VUQClient.exe [OBJDUMP]" >&2
    exit 2
fi
exe=$1
objdump=${2:-i686-w64-mingw32-objdump}
failed=0
pass() { echo "ok:   $*"; }
fail() {
    echo "FAIL: $*"
    failed=1
}

[ -f "$exe" ] || { echo "FAIL: no file $exe"; exit 1; }
headers=$("$objdump" -p "$exe" 2>&1) || { echo "FAIL: $objdump cannot read $exe: $headers"; exit 1; }
field() { awk -v k="$1" '$1 == k { print $2; exit }' <<<"$headers"; }

# --- kind of program -----------------------------------------------------------
if grep -q 'file format pei-i386' <<<"$headers"; then pass "a PE file for i386"; else fail "not a pei-i386 file: $(grep -m1 'file format' <<<"$headers")"; fi
if [ "$(field Magic)" = 010b ]; then pass "PE32"; else fail "optional header magic $(field Magic), not 010b (PE32)"; fi
if [ "$(field Subsystem)" = 00000002 ]; then pass "Windows GUI subsystem"; else fail "subsystem $(field Subsystem), not 2 (Windows GUI)"; fi
major=$(field MajorSubsystemVersion)
minor=$(field MinorSubsystemVersion)
if [ -n "$major" ] && [ -n "$minor" ] && { [ "$major" -lt 5 ] || { [ "$major" -eq 5 ] && [ "$minor" -eq 0 ]; }; }; then
    pass "subsystem version $major.$minor"
else
    fail "subsystem version ${major:-?}.${minor:-?}, above 5.0"
fi

# --- imported DLLs -------------------------------------------------------------
allowed=" kernel32.dll user32.dll gdi32.dll gdiplus.dll advapi32.dll comctl32.dll shell32.dll ole32.dll"
allowed+=" oleaut32.dll winmm.dll msvcrt.dll msimg32.dll shlwapi.dll comdlg32.dll version.dll uxtheme.dll imm32.dll "
dlls=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$headers" | sort -u)
if [ -z "$dlls" ]; then
    fail "no import table"
fi
for dll in $dlls; do
    case $allowed in
        *" $dll "*) pass "imports $dll" ;;
        *) fail "imports $dll, which is not a Windows DLL" ;;
    esac
done

# --- the manifest --------------------------------------------------------------
# The resource section's place in the file and in memory.
read -r rsrc_rva rsrc_size rsrc_file < <(
    "$objdump" -h "$exe" | awk '$2 == ".rsrc" { print $4, $3, $6 }')
image_base=$(field ImageBase)
if [ -z "${rsrc_rva:-}" ] || [ -z "$image_base" ]; then
    fail "no resource section"
    exit 1
fi
rsrc_rva=$((0x$rsrc_rva - 0x$image_base))
rsrc_size=$((0x$rsrc_size))
rsrc_file=$((0x$rsrc_file))

u16() { od -An -tu2 -j"$1" -N2 "$exe" | tr -d ' \n'; }
u32() { od -An -tu4 -j"$1" -N4 "$exe" | tr -d ' \n'; }
# The entry of resource directory `dir` (an offset into the section) with the
# numeric id `id` (any entry when id is "*"): its offset field, or nothing.
entry() {
    local dir=$1 id=$2 count i at name
    [ "$dir" -ge 0 ] && [ $((dir + 16)) -le "$rsrc_size" ] || return 0
    count=$(($(u16 $((rsrc_file + dir + 12))) + $(u16 $((rsrc_file + dir + 14)))))
    for ((i = 0; i < count; ++i)); do
        at=$((rsrc_file + dir + 16 + 8 * i))
        name=$(u32 "$at")
        if [ "$id" = "*" ] || [ "$name" = "$id" ]; then
            u32 $((at + 4))
            return 0
        fi
    done
}
subdir() { [ -n "$1" ] && [ $(($1 & 0x80000000)) -ne 0 ] && echo $(($1 & 0x7FFFFFFF)); }

manifest=""
by_type=$(subdir "$(entry 0 24)")               # RT_MANIFEST
if [ -z "$by_type" ]; then
    fail "no manifest resource"
else
    by_name=$(subdir "$(entry "$by_type" 1)")   # the process manifest
    leaf=""
    [ -n "$by_name" ] && leaf=$(entry "$by_name" "*")
    if [ -z "$leaf" ] || [ $((leaf & 0x80000000)) -ne 0 ]; then
        fail "no process manifest (resource id 1)"
    else
        data_rva=$(u32 $((rsrc_file + leaf)))
        data_size=$(u32 $((rsrc_file + leaf + 4)))
        offset=$((data_rva - rsrc_rva + rsrc_file))
        manifest=$(tail -c +$((offset + 1)) "$exe" | head -c "$data_size" | tr '\r\n\t' '   ')
        pass "process manifest of $data_size bytes"
    fi
fi
if [ -n "$manifest" ]; then
    controls=$(grep -o '<assemblyIdentity[^>]*"Microsoft.Windows.Common-Controls"[^>]*>' <<<"$manifest")
    if [ -z "$controls" ]; then
        fail "the manifest names no Microsoft.Windows.Common-Controls"
    elif grep -q 'version="6.0.0.0"' <<<"$controls"; then
        pass "manifest asks for Microsoft.Windows.Common-Controls 6.0.0.0"
    else
        fail "the Common Controls asked for are not 6.0.0.0: $controls"
    fi
    if grep -qi '<compatibility' <<<"$manifest"; then
        fail "the manifest has a <compatibility> section"
    else
        pass "no <compatibility> section"
    fi
fi
exit $failed
