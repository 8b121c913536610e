#!/bin/bash
# Runs the settings-file cases through Wine's own profile functions with the
# 64-bit build of ini_diff_win.
#   ini_diff_wine64.sh check  EXE CASES_FOLDER PREFIX   compare with NAME.expected
#   ini_diff_wine64.sh record EXE CASES_FOLDER PREFIX   write NAME.expected anew
# PREFIX is the Wine prefix to use (made on first use).
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 check|record EXE CASES_FOLDER PREFIX" >&2
  exit 2
fi
mode=$1
exe=$(realpath -m "$2")
cases=$(realpath -m "$3")
prefix=$(realpath -m "$4")
wine64=${VUQ_WINE64:-/usr/lib/wine/wine64}
export WINEPREFIX=$prefix WINEDEBUG=-all LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
limit=${VUQ_WINE_TIMEOUT:-300}
case $mode in
  check)
    timeout "$limit" "$wine64" "$exe" check "$cases"
    ;;
  record)
    for f in "$cases"/*.txt; do
      timeout "$limit" "$wine64" "$exe" run "$f" > "${f%.txt}.expected.new"
      mv "${f%.txt}.expected.new" "${f%.txt}.expected"
      echo "recorded ${f%.txt}.expected"
    done
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
