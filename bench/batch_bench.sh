#!/bin/sh
# The batch path: `vantel2lumaro convert` over 1, 10, 100 and 1,000 copies of
# the full 2.0 directory in one call, each into a fresh output folder. Prints
# the user-space instructions (callgrind) and the peak resident memory
# (GNU time, the median of five calls: it varies by a few hundred KiB from
# call to call) of each call, and the instructions per directory. Then the
# wall time in milliseconds of one call against conv20a and the floor run
# once per directory (wall times vary with the disk, since every output is
# flushed to storage: compare them within one run of this script).
#
#   bench/batch_bench.sh BUILD_DIR      (after a build with -DVANTEL2LUMARO_BENCH=ON)
set -eu
build=${1:?usage: batch_bench.sh BUILD_DIR}
program=$build/vantel2lumaro
full=$build/bench/full20.dir
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%6s %14s %12s %12s\n' dirs instructions per-dir 'peak KiB'
for n in 1 10 100 1000; do
    mkdir "$work/in$n" "$work/out$n"
    i=1
    while [ "$i" -le "$n" ]; do
        cp "$full" "$work/in$n/d$i.dir"
        i=$((i + 1))
    done
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$n" \
        "$program" convert --layout a --protocol z -o "$work/out$n" "$work/in$n"/*.dir >/dev/null 2>&1
    peak=$(for run in 1 2 3 4 5; do
        rm -rf "$work/out$n" && mkdir "$work/out$n"
        /usr/bin/time -f '%M' "$program" convert --layout a --protocol z -o "$work/out$n" \
            "$work/in$n"/*.dir 2>&1 >/dev/null | tail -n 1
    done | sort -n | sed -n 3p)
    total=$(awk '/^totals:/ { print $2 }' "$work/callgrind.$n")
    printf '%6d %14d %12d %12s\n' "$n" "$total" $((total / n)) "$peak"
done

milliseconds_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

# The wall time of one process per directory of set N: conv20a, or the floor.
once_per_directory() {
    rm -rf "$work/out$2" && mkdir "$work/out$2"
    start=$(date +%s%N)
    for input in "$work/in$2"/*.dir; do
        out=$work/out$2/$(basename "$input" .dir)
        if [ "$1" = conv20a ]; then
            echo z | "$build/conv20a" "$input" "$out.fon" >/dev/null
        else
            echo z | "$build/bench/floor" "$input" "$out.fon" "$out.pre" 114 119 >/dev/null
        fi
    done
    milliseconds_since "$start"
}

printf '\n%6s %10s %14s %14s\n' dirs 'batch ms' 'conv20a ms' 'floor ms'
for n in 1 10 100 1000; do
    rm -rf "$work/out$n" && mkdir "$work/out$n"
    start=$(date +%s%N)
    "$program" convert --layout a --protocol z -o "$work/out$n" "$work/in$n"/*.dir >/dev/null
    batch=$(milliseconds_since "$start")
    printf '%6d %10d %14d %14d\n' "$n" "$batch" "$(once_per_directory conv20a "$n")" "$(once_per_directory floor "$n")"
done
