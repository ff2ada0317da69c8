#!/bin/sh
# The time of a build from scratch, without ccache: configures a new build
# folder and times `cmake --build` of everything (the tests, benchmarks and
# fuzz targets too).
#
#   sh bench/build-time.sh [--asan | --relwithdebinfo] [--jobs N] [--source DIR] [--dir DIR]
#
# --asan (the default): Debug with TXSETUP_SANITIZE=ON, as tools/test.sh and
# CI build; --relwithdebinfo: RelWithDebInfo. --jobs: 8 unless given. The
# build folder (default: a new one under /tmp) is removed first.
set -e
type=Debug
sanitize=ON
jobs=8
source=$(cd "$(dirname "$0")/.." && pwd)
dir=
while [ $# -gt 0 ]; do
    case $1 in
    --asan) type=Debug sanitize=ON ;;
    --relwithdebinfo) type=RelWithDebInfo sanitize=OFF ;;
    --jobs) jobs=$2; shift ;;
    --source) source=$2; shift ;;
    --dir) dir=$2; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done
[ -n "$dir" ] || dir=$(mktemp -d /tmp/txsetup-buildtime.XXXXXX)
rm -rf "$dir"

# No compiler cache, whatever the environment asks for.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type -DTXSETUP_SANITIZE=$sanitize >/dev/null
times >"$dir/times-before.txt"
start=$(date +%s.%N)
cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || { tail -20 "$dir/build.log"; exit 1; }
end=$(date +%s.%N)
load=$(cut -d' ' -f1-3 /proc/loadavg)
# The CPU time of everything the build ran (the second line of `times`: the
# shell's children, user and system), less sensitive to a busy machine than
# the wall time.
times >"$dir/times-after.txt"
awk -v s="$start" -v e="$end" -v t="$type" -v a="$sanitize" -v j="$jobs" -v l="$load" '
    function sec(x,  p) { split(x, p, /[ms]/); return p[1] * 60 + p[2] }
    FNR == 2 { cpu += (FILENAME ~ /after/ ? 1 : -1) * (sec($1) + sec($2)) }
    END { printf "%s (TXSETUP_SANITIZE=%s), -j%s, from scratch: %.1f s wall, %.0f s CPU " \
                 "(load average after: %s)\n", t, a, j, e - s, cpu, l }' \
    "$dir/times-before.txt" "$dir/times-after.txt"
