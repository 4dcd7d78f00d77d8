#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, address and undefined-
# behaviour sanitizers) and fuzzes each for SECONDS (default 60). New inputs
# collect under build/fuzz/tests/fuzz/corpus; crashes are saved beside them as
# crash-<target>-*. Needs the Debian packages clang and libclang-rt-dev.
set -eu
cd "$(dirname "$0")"
seconds=${1:-60}
cmake --preset fuzz -DVANTEL2LUMARO_FUZZ_SECONDS="$seconds"
cmake --workflow --preset fuzz
