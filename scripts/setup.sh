#!/usr/bin/env bash
# Installs what building and testing the project needs on a Debian bookworm
# machine, as root: the compilers (native and MinGW-w64, 32- and 64-bit),
# GoogleTest, the picture libraries, Wine with a virtual X display, the
# Chinese font and locale, ImageMagick. Does nothing (quickly) when all of it
# is there already.
set -euo pipefail

packages=(
    cmake g++ make googletest libgtest-dev libpng-dev libjpeg-dev zlib1g-dev
    g++-mingw-w64-i686 g++-mingw-w64-x86-64-win32
    wine wine32:i386 wine64
    xvfb xauth x11-utils fonts-wqy-microhei locales imagemagick procps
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

if [ ${#missing[@]} = 0 ] && [ $locale_missing = 0 ]; then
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
