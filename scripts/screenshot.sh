#!/usr/bin/env bash
# Takes docs/screenshot.png for the README: the real main window under Xvfb, started with a
# generated sample library on its command line, after an organize run into a temporary output
# folder. Nothing outside a temporary folder is written besides the picture.
#   scripts/screenshot.sh [OUTPUT.png]      (VARNOK_BUILD_DIR picks the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps
build=${VARNOK_BUILD_DIR:-build}
output=${1:-docs/screenshot.png}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target varnok_screenshot
mkdir -p "$(dirname "$output")"
# The English captions come from data/eng.lng, as they would beside the program.
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/varnok_screenshot" "$output" data
echo "screenshot: $output"
