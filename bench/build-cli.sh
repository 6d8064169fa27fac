# Sourced by the benchmark scripts: builds varnok-cli and the library generator, optimised, in the
# folder $build when they are not there yet (through ccache when it is installed), and sets $cli.
# Needs $root (the sources) and $build.
if [ ! -x "$build/bin/varnok-cli" ] || [ ! -x "$build/bin/varnok_make_library" ]; then
  echo "== building varnok-cli and the library generator in $build"
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_GUI=OFF \
    -DVARNOK_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build" -j 2 --target varnok-cli varnok_make_library >/dev/null
fi
cli=$build/bin/varnok-cli
