#!/usr/bin/env bash
# Lays out a game folder for a test: the game's settings file ra2md.ini, the
# stand-in injector Syringe.exe and game VUQ.exe, and VUQClient.exe when it
# has been built.
#   make-game-folder.sh DIR [--no-ini] [--no-injector] [--no-game]
# The programs come from the Windows build folder VUQ_WIN_BUILD (default
# build/win).
set -euo pipefail
usage() {
    echo "usage: $0 DIR [--no-ini] [--no-injector] [--no-game]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
dir=$1
shift
ini=1 injector=1 game=1
for option in "$@"; do
    case $option in
        --no-ini) ini=0 ;;
        --no-injector) injector=0 ;;
        --no-game) game=0 ;;
        *) usage ;;
    esac
done

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VUQ_WIN_BUILD=${VUQ_WIN_BUILD:-$repo/build/win}
standins=$VUQ_WIN_BUILD/tools/standins

mkdir -p "$dir"

if [ $ini = 1 ]; then
    # A settings file as the game leaves it: GBK text, CR LF line ends.
    iconv -f UTF-8 -t GBK <<'INI' | sed 's/$/\r/' >"$dir/ra2md.ini"
[Video]
AllowHiResModes=yes
VideoBackBuffer=no
AllowVRAMSidebar=no
ScreenWidth=1024
ScreenHeight=768
StretchMovies=no

[Audio]
SoundVolume=0.700000
VoiceVolume=0.700000
ScoreVolume=0.400000
IsScoreRepeat=no
IsScoreShuffle=yes
SoundLatency=0

[Options]
GameSpeed=1
Difficulty=0
ScrollMethod=0
ScrollRate=3
TargetLines=yes
ToolTips=yes

[MultiPlayer]
Handle=指挥官
Color=0
Side=0
Country=0
Locale=0
GameSpeed=1
Difficulty=1
INI
fi

copy_program() {
    local from=$1 to=$2
    if [ ! -f "$from" ]; then
        echo "make-game-folder: $from is missing: build the Windows build first" >&2
        exit 1
    fi
    cp "$from" "$dir/$to"
}
[ $injector = 1 ] && copy_program "$standins/Syringe.exe" Syringe.exe
[ $game = 1 ] && copy_program "$standins/VUQ.exe" VUQ.exe
if [ -f "$VUQ_WIN_BUILD/app/VUQClient.exe" ]; then
    cp "$VUQ_WIN_BUILD/app/VUQClient.exe" "$dir/VUQClient.exe"
fi
exit 0
