#!/usr/bin/env bash
# Installs what is missing, builds Varnok and starts the window. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the two programs: the tests and benchmarks are test.sh's and bench/'s to build.
if grep -q '^VARNOK_BUILD_GUI:BOOL=ON' build/CMakeCache.txt; then
  cmake --build build --target varnok varnok-cli
else
  cmake --build build --target varnok-cli
fi
if [ -x build/bin/varnok ]; then
  exec build/bin/varnok "$@"
fi
exec build/bin/varnok-cli "$@"
