#!/usr/bin/env bash
# Checks the shipped launcher, the 32-bit VUQClient.exe, without running it:
#   check_shipped_client.sh VUQClient.exe [OBJDUMP]
#  - a PE32 program for i386, Windows GUI subsystem, subsystem version 5.0
#    or lower (it must start on Windows 2000 and XP), large-address-aware;
#  - it imports Windows' own DLLs only: no compiler run-time DLLs beside it;
#  - it carries a manifest resource that asks for the Common Controls 6.0.0.0
#    and has no <compatibility> section;
#  - it is lean: no debug information, at most 3 MB with everything it
#    carries, and its own icon once (the icon group and its pictures; no
#    second copy of an icon file among the carried data).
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
characteristics=$(awk '$1 == "Characteristics" { print $2; exit }' <<<"$headers")
if [ -n "$characteristics" ] && [ $((characteristics & 0x20)) -ne 0 ]; then
    pass "large-address-aware"
else
    fail "not large-address-aware (characteristics ${characteristics:-?})"
fi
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

# Numbers in the file. The start of the resource section (its directories)
# is read once; the rest, when asked for, with od.
mapfile -t rsrc_words < <(od -An -tu4 -v -w4 -j"$rsrc_file" -N65536 "$exe" | tr -d ' ')
u32() {
    local rel=$(($1 - rsrc_file))
    if [ $rel -ge 0 ] && [ $((rel % 4)) -eq 0 ] && [ $((rel / 4)) -lt ${#rsrc_words[@]} ]; then
        echo -n "${rsrc_words[rel / 4]}"
    else
        od -An -tu4 -j"$1" -N4 "$exe" | tr -d ' \n'
    fi
}
u16() {
    local rel=$(($1 - rsrc_file))
    if [ $rel -ge 0 ] && [ $((rel % 2)) -eq 0 ] && [ $((rel / 4)) -lt ${#rsrc_words[@]} ]; then
        echo -n $(((rsrc_words[rel / 4] >> (8 * (rel % 4))) & 0xFFFF))
    else
        od -An -tu2 -j"$1" -N2 "$exe" | tr -d ' \n'
    fi
}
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
# The offset fields of every entry of resource directory `dir`.
entries() {
    local dir=$1 count i
    [ "$dir" -ge 0 ] && [ $((dir + 16)) -le "$rsrc_size" ] || return 0
    count=$(($(u16 $((rsrc_file + dir + 12))) + $(u16 $((rsrc_file + dir + 14)))))
    for ((i = 0; i < count; ++i)); do
        u32 $((rsrc_file + dir + 16 + 8 * i + 4))
        echo
    done
}
# The file offset and size of the data of leaf entry `leaf`.
leaf_data() {
    local leaf=$1
    echo $(($(u32 $((rsrc_file + leaf))) - rsrc_rva + rsrc_file)) "$(u32 $((rsrc_file + leaf + 4)))"
}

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
        read -r offset data_size < <(leaf_data "$leaf")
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

# --- lean ------------------------------------------------------------------------
# The build keeps the debug information in VUQClient.exe.debug beside it.
debug=$("$objdump" -h "$exe" | awk '$2 ~ /^\.debug/ { printf "%s ", $2 }')
if [ -z "$debug" ]; then pass "no debug information"; else fail "carries debug information: $debug"; fi
size=$(stat -c %s "$exe")
limit=$((3 * 1024 * 1024))
if [ "$size" -le "$limit" ]; then pass "$size bytes, at most $limit"; else fail "$size bytes, more than $limit"; fi

# The program's icon: the icon group 1 (RT_GROUP_ICON), each picture it
# names an icon resource (RT_ICON).
icons=$(subdir "$(entry 0 3)")
group_leaf=""
by_name=$(subdir "$(entry 0 14)")
[ -n "$by_name" ] && by_name=$(subdir "$(entry "$by_name" 1)")
[ -n "$by_name" ] && group_leaf=$(entry "$by_name" "*")
if [ -z "$group_leaf" ] || [ $((group_leaf & 0x80000000)) -ne 0 ] || [ -z "$icons" ]; then
    fail "no program icon (icon group 1 and its icons)"
else
    read -r offset data_size < <(leaf_data "$group_leaf")
    count=$(u16 $((offset + 4)))
    missing=""
    for ((i = 0; i < count; ++i)); do
        id=$(u16 $((offset + 6 + 14 * i + 12)))
        [ -n "$(entry "$icons" "$id")" ] || missing+=" $id"
    done
    if [ "$count" -gt 0 ] && [ -z "$missing" ]; then
        pass "program icon: a group of $count pictures"
    else
        fail "the program icon's group names $count pictures, missing:${missing:- none}"
    fi
fi
# Every carried data block (RT_RCDATA) once more: none of them an icon file.
copies=""
carried=$(subdir "$(entry 0 10)")
for named in $(entries "${carried:--1}"); do
    named=$(subdir "$named") || continue
    for leaf in $(entries "$named"); do
        [ $((leaf & 0x80000000)) -eq 0 ] || continue
        read -r offset data_size < <(leaf_data "$leaf")
        [ "$(od -An -tx1 -j"$offset" -N4 "$exe" | tr -d ' \n')" = 00000100 ] && copies+=" at $offset"
    done
done
if [ -z "$copies" ]; then pass "no icon file among the carried data"; else fail "an icon file among the carried data:$copies"; fi
exit $failed
