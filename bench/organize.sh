#!/usr/bin/env bash
# Organize benchmark: generates a synthetic library and compares, on one file system, with the
# folder levels language, author and series:
#   varnok-cli organize (copy)   against  cp of the same files into one folder + sync
#   varnok-cli organize --move   against  mv of the same files into one folder
# Usage: bench/organize.sh [BUILD_DIR]    (default: build-bench-organize beside the sources)
# Environment: BOOKS (default 2000), SIZE_KB (default 300), ROUNDS (default 3; medians are
# reported, since write-back times vary a lot between runs), BENCH_TMP (where the library goes;
# default $TMPDIR or /var/tmp; needs about 3 x BOOKS x SIZE_KB of space), OUTCOMES (a file that
# receives every row's outcome and target of the first round, sorted, with the scratch folder
# written as WORK, so that two builds can be compared for identical results).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-organize}
books=${BOOKS:-2000}
size_kb=${SIZE_KB:-300}
rounds=${ROUNDS:-3}

if [ ! -x "$build/bin/varnok-cli" ] || [ ! -x "$build/bin/varnok_make_library" ]; then
  echo "== building varnok-cli and the library generator in $build"
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_GUI=OFF \
    -DVARNOK_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build" -j 2 --target varnok-cli varnok_make_library >/dev/null
fi
cli=$build/bin/varnok-cli
levels=language,author,series

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/var/tmp}}/varnok-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

echo "== generating $books books of about $size_kb KB in $work/library"
"$build/bin/varnok_make_library" "$work/library" "$books" "$size_kb" >/dev/null
sync
# Both contenders read from a warm page cache.
find "$work/library" -name '*.epub' -exec cat {} + >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cp_times=() org_copy_times=() mv_times=() org_move_times=() nojournal_copy_times=() nojournal_move_times=()
# The passes' journals go to the scratch folder, never to the user's own.
export XDG_STATE_HOME="$work/state"
copy_with_journal() {
  sync
  t0=$(now)
  "$cli" organize --levels "$levels" --output "$work/organized" "$work/library" >"$work/copy.out"
  t1=$(now)
  org_copy_times+=("$(elapsed "$t0" "$t1")")
  rm -rf "$work/organized"
}
copy_without_journal() {
  sync
  t0=$(now)
  XDG_STATE_HOME=/dev/null "$cli" organize --levels "$levels" --output "$work/organized" "$work/library" \
    >/dev/null 2>&1 || true
  t1=$(now)
  nojournal_copy_times+=("$(elapsed "$t0" "$t1")")
  rm -rf "$work/organized"
}
move_with_journal() {
  t0=$(now)
  "$cli" organize --move --levels "$levels" --output "$work/organized-move" "$work/org-src" >"$work/move.out"
  t1=$(now)
  org_move_times+=("$(elapsed "$t0" "$t1")")
}
move_without_journal() {
  t0=$(now)
  XDG_STATE_HOME=/dev/null "$cli" organize --move --levels "$levels" --output "$work/nojournal-move" \
    "$work/nojournal-src" >/dev/null 2>&1 || true
  t1=$(now)
  nojournal_move_times+=("$(elapsed "$t0" "$t1")")
}

for round in $(seq "$rounds"); do
  echo "== round $round of $rounds: copy"
  mkdir "$work/cp"
  sync
  t0=$(now)
  find "$work/library" -name '*.epub' -exec cp -t "$work/cp" {} +
  sync
  t1=$(now)
  cp_times+=("$(elapsed "$t0" "$t1")")
  rm -rf "$work/cp"

  # The same pass without its journal (the journal folder cannot be made), for the journal's cost.
  # The two take turns at going first, so that neither always meets the other's leftovers.
  if [ $((round % 2)) = 1 ]; then copy_with_journal; copy_without_journal; else copy_without_journal; copy_with_journal; fi
  filed=$(grep -c '^1	' "$work/copy.out" || true)
  rm -rf "$work/organized"

  echo "== round $round of $rounds: move (same file system)"
  # Two hard-link farms of the library: moving a link is a rename, as moving the book would be.
  cp -al "$work/library" "$work/mv-src"
  cp -al "$work/library" "$work/org-src"
  cp -al "$work/library" "$work/nojournal-src"
  mkdir "$work/mv"
  sync
  t0=$(now)
  find "$work/mv-src" -name '*.epub' -exec mv -t "$work/mv" {} +
  t1=$(now)
  mv_times+=("$(elapsed "$t0" "$t1")")

  if [ $((round % 2)) = 1 ]; then move_with_journal; move_without_journal; else move_without_journal; move_with_journal; fi
  moved=$(grep -c '^1	' "$work/move.out" || true)
  if [ "$round" = 1 ] && [ -n "${OUTCOMES:-}" ]; then
    # Outcome, display path and source of every row, the scratch folder written as WORK.
    { sed "s|$work/organized-move/|WORK/out/|; s|$work/org-src/|WORK/library/|" "$work/move.out" | sed 's/^/move\t/'
      sed "s|$work/organized/|WORK/out/|; s|$work/library/|WORK/library/|" "$work/copy.out" | sed 's/^/copy\t/'
    } | sort >"$OUTCOMES"
  fi
  rm -rf "$work/mv-src" "$work/org-src" "$work/mv" "$work/organized-move" "$work/nojournal-src" "$work/nojournal-move"
done

cp_time=$(printf '%s\n' "${cp_times[@]}" | median)
org_copy_time=$(printf '%s\n' "${org_copy_times[@]}" | median)
mv_time=$(printf '%s\n' "${mv_times[@]}" | median)
org_move_time=$(printf '%s\n' "${org_move_times[@]}" | median)
nojournal_copy_time=$(printf '%s\n' "${nojournal_copy_times[@]}" | median)
nojournal_move_time=$(printf '%s\n' "${nojournal_move_times[@]}" | median)

echo
echo "Every round, in seconds (the figures below are medians):"
printf '  %-32s %s\n' "cp + sync" "${cp_times[*]}"
printf '  %-32s %s\n' "organize (copy)" "${org_copy_times[*]}"
printf '  %-32s %s\n' "mv" "${mv_times[*]}"
printf '  %-32s %s\n' "organize --move" "${org_move_times[*]}"
printf '  %-32s %s\n' "organize (copy), no journal" "${nojournal_copy_times[*]}"
printf '  %-32s %s\n' "organize --move, no journal" "${nojournal_move_times[*]}"
echo
printf '%-34s %8s s\n' "cp + sync ($books books)" "$cp_time"
printf '%-34s %8s s   (%s x cp + sync; goal <= 1.30, aim 1.10; %s filed)\n' "varnok-cli organize (copy)" \
  "$org_copy_time" "$(ratio "$org_copy_time" "$cp_time")" "$filed"
printf '%-34s %8s s\n' "mv ($books books)" "$mv_time"
printf '%-34s %8s s   (%s x mv; goal <= 0.30 s for 2000 books; %s moved)\n' "varnok-cli organize --move" \
  "$org_move_time" "$(ratio "$org_move_time" "$mv_time")" "$moved"
printf '%-34s %8s s   (with the journal: %s x; goal <= 1.03)\n' "organize (copy) without journal" \
  "$nojournal_copy_time" "$(ratio "$org_copy_time" "$nojournal_copy_time")"
printf '%-34s %8s s   (with the journal: %s x; goal <= 1.03)\n' "organize --move without journal" \
  "$nojournal_move_time" "$(ratio "$org_move_time" "$nojournal_move_time")"
echo "(levels: $levels)"
