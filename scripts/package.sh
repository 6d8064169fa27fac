#!/usr/bin/env bash
# Builds the Debian package varnok_<version>_<arch>.deb from a release build, with CPack's DEB
# generator; dpkg-shlibdeps computes its library dependencies.
#
#   scripts/package.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR defaults to build-release (configured as a Release build when new); an existing build
# folder of another type can be given to reuse its objects, since the package strips the programs.
# OUT_DIR defaults to the top folder. The build's progress, and its errors when it fails, go to
# stderr; the last line on stdout is the path of the package.
#
# The package's version grows with every commit of a git checkout (0.1.0+git412.1b18f18, see
# cmake/VarnokVersion.cmake), so that apt installs a rebuilt package over an older one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
out=${2:-$PWD}

for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "package.sh: $tool is missing (scripts/install-deps installs it)" >&2
    exit 1
  fi
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "package.sh: configuring a release build in $build" >&2
  # Debian's hardening flags, as a package built by its own tools would get them.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_TESTS=OFF -DVARNOK_BUILD_BENCH=OFF >&2
else
  # Configured anew each time, so that the version follows the sources.
  cmake -S . -B "$build" >&2
fi
echo "package.sh: building in $build (this takes a few minutes the first time)" >&2
if ! cmake --build "$build" >&2; then
  echo "package.sh: the build failed; its errors are above" >&2
  exit 1
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
# CPack installs into a staging folder of its own and writes the archive with root as owner. A
# staging folder left by a failed run would offer a second archive.
rm -rf "$out/_cpack"
(cd "$build" && cpack -G DEB -B "$out/_cpack" >"$out/cpack.log" 2>&1) || {
  echo "package.sh: cpack failed:" >&2
  cat "$out/cpack.log" >&2
  exit 1
}
rm -f "$out/cpack.log"
deb=$(ls "$out"/_cpack/varnok_*.deb)
mv -f "$deb" "$out/"
rm -rf "$out/_cpack"
echo "$out/$(basename "$deb")"
