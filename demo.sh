#!/bin/sh
# Builds conv20a and converts the bundled sample dialing directory into a
# fresh phone book under build/demo, then has the companion program say what
# the two files are, check them against the directory and show the prefix
# file. Answer the menu with a letter (x is XMODEM), or pipe it in:
# echo x | ./demo.sh
set -eu
cd "$(dirname "$0")"

# What the build needs, named with the packages that bring it, before a
# build log would.
missing=""
packages=""
need() {  # need WHAT PACKAGE TEST...
    what=$1 package=$2
    shift 2
    if ! "$@" >/dev/null 2>&1; then
        missing="$missing $what"
        packages="$packages $package"
    fi
}
need cmake cmake command -v cmake
need ninja ninja-build command -v ninja
need g++ g++ command -v g++
need CLI11 libcli11-dev test -e /usr/include/CLI/CLI.hpp
need "{fmt}" libfmt-dev test -e /usr/include/fmt/format.h
need nlohmann/json nlohmann-json3-dev test -e /usr/include/nlohmann/json.hpp
need pkg-config pkg-config command -v pkg-config
need libxlsxwriter libxlsxwriter-dev test -e /usr/include/xlsxwriter.h
# minizip's headers include zlib's, which its package does not bring.
need minizip libminizip-dev test -e /usr/include/minizip/unzip.h
need zlib zlib1g-dev test -e /usr/include/zlib.h
need expat libexpat1-dev test -e /usr/include/expat.h
if [ -n "$missing" ]; then
    echo "demo: missing:$missing" >&2
    echo "demo: on Debian or Ubuntu: sudo apt-get install$packages" >&2
    exit 1
fi

log=build/demo-build.log
mkdir -p build
if ! { cmake --preset default && cmake --build --preset default --target conv20a vantel2lumaro; } >"$log" 2>&1; then
    cat "$log"
    echo "demo: the build failed (log above)" >&2
    exit 1
fi

# The converters never overwrite a file, so the demo clears its own earlier
# outputs first.
mkdir -p build/demo
rm -f build/demo/lumaro.fon build/demo/lumaro.pre
cd build/demo

status=0
../default/conv20a ../../samples/vantel.dir lumaro.fon || status=$?
echo
echo "conv20a exited with status $status."
for f in lumaro.fon lumaro.pre; do
    [ -e "$f" ] && echo "build/demo/$f: $(wc -c <"$f") bytes"
done
if [ "$status" -eq 0 ]; then
    echo
    ../default/vantel2lumaro what lumaro.fon lumaro.pre
    ../default/vantel2lumaro check ../../samples/vantel.dir lumaro.fon lumaro.pre
    echo
    ../default/vantel2lumaro show lumaro.pre
    echo
    echo "The phone book's entries: build/default/vantel2lumaro show build/demo/lumaro.fon"
fi
exit "$status"
