#!/usr/bin/env bash
# Mixed-format benchmark: a generated library of EPUB, PDF, Kindle (.mobi, .azw3) and FB2 (.fb2,
# .fb2.zip) books, a quarter of each (varnok_make_library --shape=formats; see
# bench/library/MakeLibrary.cpp for their sizes), and in one sitting, in rounds that take turns at
# which contender goes first:
#   varnok-cli info --json over every file   against  exiftool -fast -json over the same files, in
#                                                     one exiftool process (goal: 10 x as fast or more)
#   varnok-cli organize (copy), with the     against  cp of every file into one folder + sync
#   levels language, author and series               (goal: <= 1.15 x)
# exiftool takes an FB2 book for XML and reads the whole of it, text and cover; of a .fb2.zip it
# reads the archive's directory only. That is what it does for a user, so it is measured as it is.
# Each comparison is reported as the ratio of the medians and as the median and range of the
# ratios within each round: the machine's speed, and the disk's above all, drifts between rounds,
# and both contenders of a round meet the same moment of it.
# Both contenders are handed every file, whatever varnok-cli makes of it: a varnok-cli that reads
# fewer formats reports the others as no books (and files only what it reads), and the counts of
# books read and filed say so beside the figures.
# Usage: bench/formats.sh [BUILD_DIR]    (default: build-bench-formats beside the sources)
# Environment: BOOKS (default 2000: about 2 GB), ROUNDS (default 5; medians are reported),
# BENCH_TMP (where the library goes; default $TMPDIR or /var/tmp; needs about 3 x the library's
# size).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-formats}
books=${BOOKS:-2000}
rounds=${ROUNDS:-5}

if ! command -v exiftool >/dev/null; then
  echo "exiftool is missing: scripts/install-deps installs it (Debian package libimage-exiftool-perl)" >&2
  exit 1
fi
. "$root/bench/build-cli.sh"
levels=language,author,series

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/var/tmp}}/varnok-bench-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The passes' journals go to the scratch folder, never to the user's own.
export XDG_STATE_HOME="$work/state"

echo "== generating $books books of mixed formats in $work/library"
"$build/bin/varnok_make_library" "$work/library" "$books" --shape=formats >/dev/null
# by_format: paths, one a line, counted by their extensions ("50 epub, 50 pdf, ...").
by_format() {
  sed -E 's/^.*\/[^.]*\.//' | sort | uniq -c | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }'
}
mapfile -t files < <(find "$work/library" -type f | sort)
echo "   $(du -sh "$work/library" | cut -f1) in all: $(printf '%s\n' "${files[@]}" | by_format)"
sync
# Every contender reads from a warm page cache.
cat "${files[@]}" >/dev/null

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# round_ratios A B: the ratio A / B of each round's two times, as "median (lowest-highest)".
round_ratios() {
  local -n a=$1 b=$2
  paste -d' ' <(printf '%s\n' "${a[@]}") <(printf '%s\n' "${b[@]}") | awk '$2 > 0 { print $1 / $2 }' | sort -n |
    awk '{ v[NR] = $1 } END { if (!NR) { print "n/a"; exit }
      printf "%.2f x (%.2f-%.2f)", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}
# timed WALLS CPUS COMMAND...: runs the command with its output in $work/out and appends its wall
# and cpu (user + system) seconds to the arrays WALLS and CPUS.
timed() {
  local -n walls=$1 cpus=$2
  shift 2
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" >"$work/out" 2>/dev/null; } 2>&1 ) || true
  walls+=("$(awk '{ print $1 }' <<<"$t")")
  cpus+=("$(awk '{ printf "%.3f", $2 + $3 }' <<<"$t")")
}

info_walls=() info_cpus=() exif_walls=() exif_cpus=() org_times=() cp_times=()
for round in $(seq "$rounds"); do
  echo "== round $round of $rounds: reading the details"
  info_round() {
    timed info_walls info_cpus "$cli" info --json "${files[@]}"
    # A line a file; a file that was not read as a book has an error instead of details.
    read_books=$(grep -vc '^{"Error":' "$work/out" || true)
    read_formats=$(grep -v '^{"Error":' "$work/out" | grep -o '"File":"[^"]*"' | tr -d '"' | by_format || true)
  }
  exif_round() {
    timed exif_walls exif_cpus exiftool -fast -json "${files[@]}"
    exif_files=$(grep -c '"SourceFile":' "$work/out" || true)
  }
  if [ $((round % 2)) = 1 ]; then exif_round; info_round; else info_round; exif_round; fi

  echo "== round $round of $rounds: copy"
  copy_cp() {
    mkdir "$work/cp"
    sync
    local t0 t1
    t0=$(now)
    cp -t "$work/cp" "${files[@]}"
    sync
    t1=$(now)
    cp_times+=("$(elapsed "$t0" "$t1")")
    rm -rf "$work/cp"
  }
  copy_organize() {
    sync
    local t0 t1
    t0=$(now)
    # The pass flushes its copies itself, as cp is followed by sync.
    "$cli" organize --levels "$levels" --output "$work/organized" "$work/library" >"$work/copy.out" 2>/dev/null || true
    t1=$(now)
    org_times+=("$(elapsed "$t0" "$t1")")
    filed=$(grep -c '^1	' "$work/copy.out" || true)
    filed_formats=$(grep '^1	' "$work/copy.out" | cut -f4 | by_format || true)
    rm -rf "$work/organized"
  }
  if [ $((round % 2)) = 1 ]; then copy_cp; copy_organize; else copy_organize; copy_cp; fi
done

echo
echo "Every round, in seconds (the figures below are medians):"
printf '  %-34s %s\n' "exiftool -fast -json" "${exif_walls[*]}"
printf '  %-34s %s\n' "varnok-cli info --json" "${info_walls[*]}"
printf '  %-34s %s\n' "cp + sync" "${cp_times[*]}"
printf '  %-34s %s\n' "varnok-cli organize (copy)" "${org_times[*]}"
echo

exif_wall=$(printf '%s\n' "${exif_walls[@]}" | median)
info_wall=$(printf '%s\n' "${info_walls[@]}" | median)
cp_time=$(printf '%s\n' "${cp_times[@]}" | median)
org_time=$(printf '%s\n' "${org_times[@]}" | median)
total=${#files[@]}
printf '%-36s %8s s wall, %8s s cpu (%s files reported)\n' "exiftool -fast -json ($total files)" "$exif_wall" \
  "$(printf '%s\n' "${exif_cpus[@]}" | median)" "$exif_files"
printf '%-36s %8s s wall, %8s s cpu (%s of %s files read as books: %s)\n' "varnok-cli info --json" \
  "$info_wall" "$(printf '%s\n' "${info_cpus[@]}" | median)" "$read_books" "$total" "$read_formats"
printf '%-36s %s x as fast as exiftool (goal >= 10)\n' "  ratio of the medians" "$(ratio "$exif_wall" "$info_wall")"
printf '%-36s %s as fast\n' "  the same round by round" "$(round_ratios exif_walls info_walls)"
printf '%-36s %8s s\n' "cp + sync ($total files)" "$cp_time"
printf '%-36s %8s s   (%s of %s files filed: %s)\n' "varnok-cli organize (copy)" "$org_time" "$filed" \
  "$total" "$filed_formats"
printf '%-36s %s x cp + sync (goal <= 1.15)\n' "  ratio of the medians" "$(ratio "$org_time" "$cp_time")"
printf '%-36s %s cp + sync\n' "  the same round by round" "$(round_ratios org_times cp_times)"
echo "(levels: $levels)"
if [ "$read_books" -lt "$total" ] || [ "$filed" -lt "$total" ]; then
  echo "Not every file was read or filed: the figures above cover less work for varnok-cli than for its contenders."
fi
