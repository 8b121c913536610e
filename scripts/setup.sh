#!/usr/bin/env bash
# Installs what building and testing the project needs on a Debian bookworm
# machine, as root: the compilers (native and MinGW-w64, 32- and 64-bit),
# GoogleTest, the picture libraries, Wine with a virtual X display, the
# Chinese font and locale, ImageMagick, chattr (e2fsprogs). On a machine
# whose kernel runs no 32-bit x86 Linux code (some virtual machines), also
# the user-mode emulation through which 32-bit Wine runs there (see
# scripts/README-harness.md). Does nothing (quickly) when all of it is there
# already.
set -euo pipefail

packages=(
    cmake g++ make googletest libgtest-dev libpng-dev libjpeg-dev zlib1g-dev
    g++-mingw-w64-i686 g++-mingw-w64-x86-64-win32
    wine wine32:i386 wine64
    xvfb xauth x11-utils fonts-wqy-microhei locales imagemagick procps e2fsprogs
    libgl1-mesa-dri libglx-mesa0 libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$p")
    fi
done

locale_missing=0
locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8' || locale_missing=1

# True when 32-bit x86 Linux programs start, natively or emulated.
runs_32bit() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }

if [ ${#missing[@]} = 0 ] && [ $locale_missing = 0 ] && runs_32bit; then
    exit 0
fi
if [ "$(id -u)" != 0 ]; then
    echo "setup: missing ${missing[*]:-} (locale zh_CN.UTF-8: $locale_missing); run this as root" >&2
    exit 1
fi

if [ ${#missing[@]} != 0 ]; then
    echo "setup: installing ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
    echo "setup: generating the zh_CN.UTF-8 locale"
    if grep -q '^# *zh_CN.UTF-8 UTF-8' /etc/locale.gen; then
        sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    elif ! grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
    fi
    locale-gen >/dev/null
fi

# 32-bit Wine on a kernel without a 32-bit mode: qemu's user-mode emulation,
# registered with the kernel for 32-bit x86 programs, and Wine's 32-bit
# preloader (without it, "failed to map the shared user data"). Nothing of
# this on a machine that runs 32-bit code by itself. The registration lasts
# until the machine restarts.
if ! runs_32bit; then
    emulation=(qemu-user-static wine32-preloader:i386)
    needed=()
    for p in "${emulation[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || needed+=("$p")
    done
    if [ ${#needed[@]} != 0 ]; then
        echo "setup: this machine runs no 32-bit code: installing ${needed[*]}"
        export DEBIAN_FRONTEND=noninteractive
        if ! apt-get install -y -qq "${needed[@]}" >/dev/null; then
            apt-get update -qq
            apt-get install -y -qq "${needed[@]}" >/dev/null
        fi
    fi
    binfmt=/proc/sys/fs/binfmt_misc
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
    [ "$(cat "$binfmt/status" 2>/dev/null)" = enabled ] || echo 1 >"$binfmt/status"
    if [ ! -e "$binfmt/qemu-i386" ]; then
        echo "setup: registering the emulation of 32-bit x86 programs"
        # Magic and mask of a 32-bit x86 ELF program or shared object; the
        # kernel decodes the backslash sequences itself. F: the emulator is
        # opened now, so it serves every folder and name space.
        printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
            >"$binfmt/register"
    fi
    if ! runs_32bit; then
        echo "setup: 32-bit programs still do not run" >&2
        exit 1
    fi
fi
