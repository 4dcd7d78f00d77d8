#!/bin/sh
# Builds conv20a and converts the bundled sample dialing directory into a
# fresh phone book under build/demo, then shows the phone book with the
# companion program. Answer the menu with a letter (x is XMODEM), or pipe it
# in: echo x | ./demo.sh
set -eu
cd "$(dirname "$0")"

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
    ../default/vantel2lumaro show lumaro.fon lumaro.pre
fi
exit "$status"
