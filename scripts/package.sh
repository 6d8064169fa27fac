#!/usr/bin/env bash
# Builds the Debian package varnok_<version>_<arch>.deb from a release build, with CPack's DEB
# generator; dpkg-shlibdeps computes its library dependencies.
#
#   scripts/package.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR defaults to build-release (configured as a Release build when new); an existing build
# folder of another type can be given to reuse its objects, since the package strips the programs.
# OUT_DIR defaults to the top folder. Prints the path of the package.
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
  # Debian's hardening flags, as a package built by its own tools would get them.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_TESTS=OFF -DVARNOK_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" >/dev/null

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
