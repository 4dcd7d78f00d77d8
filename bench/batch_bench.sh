#!/bin/sh
# The batch path: `vantel2lumaro convert` over 1, 10, 100 and 1,000 copies of
# the full 2.0 directory in one call, each into a fresh output folder. Prints
# the user-space instructions (callgrind) and the peak resident memory
# (GNU time, the median of five calls: it varies by a few hundred KiB from
# call to call) of each call, and the instructions per directory.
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
