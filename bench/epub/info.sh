#!/usr/bin/env bash
# Reader benchmark: books per second of `varnok-cli info --json` over a generated library, as a
# whole process (start-up, folder search, reading, JSON output), beside the folder walk alone
# (`find`) on the same books; then bench_epub_open, one book opened again and again on one core.
# Usage: bench/epub/info.sh [BUILD_DIR]    (default: build-bench-epub beside the sources)
# Environment: BOOKS (default 2000), SHAPE (median, the default, mixed or old; see
# bench/library/MakeLibrary.cpp), COVER_KB (default: the shape's own), ROUNDS (default 5; medians are
# reported), BENCH_TMP (where the library goes; default $TMPDIR or /var/tmp), VS (another
# varnok-cli to time in the same rounds, turn about, such as a build of an earlier commit).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench-epub}
books=${BOOKS:-2000}
shape=${SHAPE:-median}
rounds=${ROUNDS:-5}
vs=${VS:-}

if [ ! -x "$build/bin/varnok-cli" ] || [ ! -x "$build/bin/varnok_make_library" ] || [ ! -x "$build/bin/bench_epub_open" ]; then
  echo "== building varnok-cli, the library generator and bench_epub_open in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_GUI=OFF \
    -DVARNOK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j 2 --target varnok-cli varnok_make_library bench_epub_open >/dev/null
fi
cli=$build/bin/varnok-cli

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/var/tmp}}/varnok-bench-info.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== generating $books $shape books in $work/library"
"$build/bin/varnok_make_library" "$work/library" "$books" ${COVER_KB:-} --shape="$shape" >/dev/null
# Every contender reads from a warm page cache.
find "$work/library" -name '*.epub' -exec cat {} + >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
per_second() { awk -v n="$books" -v s="$1" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "n/a" }'; }

# Wall, user and system seconds of one run of "$@", output thrown away.
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1
}

find_walls=() info_walls=() info_cpus=() vs_walls=() vs_cpus=()
for round in $(seq "$rounds"); do
  echo "== round $round of $rounds"
  read -r wall _ _ < <(timed find "$work/library" -name '*.epub')
  find_walls+=("$wall")
  read -r wall user sys < <(timed "$cli" info --json "$work/library")
  info_walls+=("$wall")
  info_cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')")
  if [ -n "$vs" ]; then
    read -r wall user sys < <(timed "$vs" info --json "$work/library")
    vs_walls+=("$wall")
    vs_cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')")
  fi
done

find_wall=$(printf '%s\n' "${find_walls[@]}" | median)
info_wall=$(printf '%s\n' "${info_walls[@]}" | median)
info_cpu=$(printf '%s\n' "${info_cpus[@]}" | median)
echo
echo "folder walk (find), $books books:        ${find_wall} s"
echo "varnok-cli info --json, $books books:    ${info_wall} s wall, ${info_cpu} s cpu (medians of $rounds)"
echo "  books per second:                      $(per_second "$info_wall") (wall), $(per_second "$info_cpu") (per cpu second)"
if [ -n "$vs" ]; then
  vs_wall=$(printf '%s\n' "${vs_walls[@]}" | median)
  vs_cpu=$(printf '%s\n' "${vs_cpus[@]}" | median)
  echo "$vs info --json:"
  echo "                                         ${vs_wall} s wall, ${vs_cpu} s cpu; $(per_second "$vs_wall") books/s (wall)"
fi
echo
echo "== bench_epub_open (one typical book, one core)"
"$build/bin/bench_epub_open" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median|Benchmark'
