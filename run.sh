#!/usr/bin/env bash
# Installs what is missing, builds Varnok and starts the window. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -x build/bin/varnok ]; then
  exec build/bin/varnok "$@"
fi
exec build/bin/varnok-cli "$@"
