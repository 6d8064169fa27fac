#!/usr/bin/env bash
# Organize benchmark: generates a synthetic library and compares, on one file system, with the
# folder levels language, author and series:
#   varnok-cli organize (copy)   against  cp of the same files into one folder + sync
#   varnok-cli organize --move   against  mv of the same files into one folder
#   each pass with its journal   against  the same pass without one (the journal folder cannot be made)
#   on request (MOVE_100K=1): a move pass of 100,000 books (hard links of the library, each under
#   a name of its own), and of 20,000 to show how it grows, with time and peak memory
# Usage: bench/organize.sh [BUILD_DIR]    (default: build-bench-organize beside the sources)
# Environment: BOOKS (default 2000), SHAPE (median, the default, mixed or old; see
# bench/library/MakeLibrary.cpp), COVER_KB (the cover's size; default: the shape's own), ROUNDS
# (default 7; the contenders take turns at going first and medians are reported, since write-back
# times vary a lot between runs), BENCH_TMP (where the library goes; default $TMPDIR or /var/tmp;
# needs about 3 x the library's size), OUTCOMES (a file that
# receives every row's outcome and target of the first round, sorted, with the scratch folder
# written as WORK, so that two builds can be compared for identical results), JOURNAL_PAIRS
# (default 41, 0 to leave it out: passes with and without the journal, in pairs; the journal's cost
# is a few per cent of a pass whose own time varies by a fifth from run to run, so it is read from
# the median of the pairs' ratios rather than from a few rounds), MOVE_100K (default 0; MOVE_COUNTS
# sets the sizes of those passes, default "20000 100000").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-organize}
books=${BOOKS:-2000}
shape=${SHAPE:-median}
rounds=${ROUNDS:-7}

. "$root/bench/build-cli.sh"
levels=language,author,series

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/var/tmp}}/varnok-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

echo "== generating $books $shape books in $work/library"
"$build/bin/varnok_make_library" "$work/library" "$books" ${COVER_KB:-} --shape="$shape" >/dev/null
echo "   $(du -sh "$work/library" | cut -f1) in all"
sync
# Both contenders read from a warm page cache.
find "$work/library" -name '*.epub' -exec cat {} + >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cp_times=() org_copy_times=() mv_times=() org_move_times=()
# The passes' journals go to the scratch folder, never to the user's own.
export XDG_STATE_HOME="$work/state"
TIMEFORMAT='%R %U %S'
# timed VAR COMMAND...: runs the command quietly and appends "wall cpu" (cpu = user + system) to
# the array VAR.
timed() {
  local -n into=$1
  shift
  local t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || true
  into+=("$(awk '{ printf "%.3f %.3f", $1, $2 + $3 }' <<<"$t")")
}
for round in $(seq "$rounds"); do
  echo "== round $round of $rounds: copy"
  copy_cp() {
    mkdir "$work/cp"
    sync
    t0=$(now)
    find "$work/library" -name '*.epub' -exec cp -t "$work/cp" {} +
    sync
    t1=$(now)
    cp_times+=("$(elapsed "$t0" "$t1")")
    rm -rf "$work/cp"
  }
  copy_organize() {
    sync
    t0=$(now)
    "$cli" organize --levels "$levels" --output "$work/organized" "$work/library" >"$work/copy.out"
    t1=$(now)
    org_copy_times+=("$(elapsed "$t0" "$t1")")
    filed=$(grep -c '^1	' "$work/copy.out" || true)
  }
  if [ $((round % 2)) = 1 ]; then copy_cp; copy_organize; else copy_organize; copy_cp; fi
  echo "== round $round of $rounds: move (same file system)"
  # Two hard-link farms of the library: moving a link is a rename, as moving the book would be.
  cp -al "$work/library" "$work/mv-src"
  cp -al "$work/library" "$work/org-src"
  mkdir "$work/mv"
  sync
  move_mv() {
    t0=$(now)
    find "$work/mv-src" -name '*.epub' -exec mv -t "$work/mv" {} +
    t1=$(now)
    mv_times+=("$(elapsed "$t0" "$t1")")
  }
  move_organize() {
    t0=$(now)
    "$cli" organize --move --levels "$levels" --output "$work/organized-move" "$work/org-src" >"$work/move.out"
    t1=$(now)
    org_move_times+=("$(elapsed "$t0" "$t1")")
    moved=$(grep -c '^1	' "$work/move.out" || true)
  }
  if [ $((round % 2)) = 1 ]; then move_mv; move_organize; else move_organize; move_mv; fi
  if [ "$round" = 1 ] && [ -n "${OUTCOMES:-}" ]; then
    # Outcome, display path and source of every row, the scratch folder written as WORK.
    { sed "s|$work/organized-move/|WORK/out/|; s|$work/org-src/|WORK/library/|" "$work/move.out" | sed 's/^/move\t/'
      sed "s|$work/organized/|WORK/out/|; s|$work/library/|WORK/library/|" "$work/copy.out" | sed 's/^/copy\t/'
    } | sort >"$OUTCOMES"
  fi
  rm -rf "$work/mv-src" "$work/org-src" "$work/mv" "$work/organized-move" "$work/organized"
done

# The journal's cost: the same pass with and without its journal, in pairs. The machine's speed
# drifts between runs, so both passes of a pair are ready before either starts and then run back
# to back, and the pairs take turns at which goes first.
journal_copy=() bare_copy=() journal_move=() bare_move=()
copy_pair() {
  rm -rf "$work/copy-j" "$work/copy-n"
  sync
  local pass
  for pass in "$@"; do
    case $pass in
      j) timed journal_copy env XDG_STATE_HOME="$work/state" "$cli" organize --levels "$levels" --output "$work/copy-j" "$work/library" ;;
      n) timed bare_copy env XDG_STATE_HOME=/dev/null "$cli" organize --levels "$levels" --output "$work/copy-n" "$work/library" ;;
    esac
  done
}
move_pair() {
  rm -rf "$work/move-j" "$work/move-n" "$work/out-j" "$work/out-n"
  cp -al "$work/library" "$work/move-j"
  cp -al "$work/library" "$work/move-n"
  sync
  local pass
  for pass in "$@"; do
    case $pass in
      j) timed journal_move env XDG_STATE_HOME="$work/state" "$cli" organize --move --levels "$levels" --output "$work/out-j" "$work/move-j" ;;
      n) timed bare_move env XDG_STATE_HOME=/dev/null "$cli" organize --move --levels "$levels" --output "$work/out-n" "$work/move-n" ;;
    esac
  done
}
pairs=${JOURNAL_PAIRS:-41}
[ "$pairs" -gt 0 ] && echo "== the journal's cost: $pairs pairs of passes with and without it"
for pair in $(seq "$pairs"); do
  if [ $((pair % 2)) = 1 ]; then copy_pair j n; move_pair j n; else copy_pair n j; move_pair n j; fi
done
rm -rf "$work/copy-j" "$work/copy-n" "$work/move-j" "$work/move-n" "$work/out-j" "$work/out-n"

# A move pass over many books: hard links of the library, each under a name of its own, in folders
# of a thousand.
# farm COUNT FOLDER: makes the links.
farm() {
  (cd "$work/library" && find . -name '*.epub' | sort) | perl -e '
    my ($from, $to, $want) = @ARGV; my @books = <STDIN>; chomp @books;
    for (my $i = 0; $i < $want; ++$i) {
      my $book = $books[$i % @books]; my $dir = "$to/part" . int($i / 1000);
      mkdir $dir unless -d $dir;
      (my $name = $book) =~ s{^.*/}{}; $name =~ s/\.epub$/-$i.epub/;
      link("$from/$book", "$dir/$name") or die "link: $!";
    }' "$work/library" "$1" "$2"
}
declare -A many_time many_memory many_moved
many_counts=()
if [ "${MOVE_100K:-0}" = 1 ]; then
  many_counts=(${MOVE_COUNTS:-20000 100000})
  for count in "${many_counts[@]}"; do
    echo "== a move pass of $count books"
    rm -rf "$work/many" "$work/many-out"
    mkdir "$work/many"
    farm "$work/many" "$count"
    sync
    # The file names are kept (--rename none), so every link has a target of its own.
    line=$( { /usr/bin/time -f '%e %M' "$cli" organize --move --rename none --levels "$levels" \
      --output "$work/many-out" "$work/many" >"$work/many.out" || true; } 2>&1 | tail -1)
    many_time[$count]=$(awk '{ print $1 }' <<<"$line")
    many_memory[$count]=$(awk '{ printf "%.0f", $2 / 1024 }' <<<"$line")
    many_moved[$count]=$(grep -c '^1	' "$work/many.out" || true)
    rm -rf "$work/many" "$work/many-out"
  done
fi

cp_time=$(printf '%s\n' "${cp_times[@]}" | median)
org_copy_time=$(printf '%s\n' "${org_copy_times[@]}" | median)
mv_time=$(printf '%s\n' "${mv_times[@]}" | median)
org_move_time=$(printf '%s\n' "${org_move_times[@]}" | median)

# journal_summary WITH_ARRAY WITHOUT_ARRAY: medians of wall and cpu time on each side, and the
# median and quartiles of the pairs' wall-time ratios.
journal_summary() {
  local -n with=$1 without=$2
  local i ratios=()
  for i in "${!with[@]}"; do
    ratios+=("$(awk -v a="${with[$i]%% *}" -v b="${without[$i]%% *}" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
  done
  local q
  q=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END {
      printf "%s %s %s", v[int((NR + 3) / 4)], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[int((3 * NR + 3) / 4)] }')
  printf '%s %s %s %s %s' \
    "$(printf '%s\n' "${with[@]%% *}" | median)" "$(printf '%s\n' "${without[@]%% *}" | median)" \
    "$(printf '%s\n' "${with[@]##* }" | median)" "$(printf '%s\n' "${without[@]##* }" | median)" "$q"
}

echo
echo "Every round, in seconds (the figures below are medians):"
printf '  %-32s %s\n' "cp + sync" "${cp_times[*]}"
printf '  %-32s %s\n' "organize (copy)" "${org_copy_times[*]}"
printf '  %-32s %s\n' "mv" "${mv_times[*]}"
printf '  %-32s %s\n' "organize --move" "${org_move_times[*]}"
echo
printf '%-34s %8s s\n' "cp + sync ($books books)" "$cp_time"
printf '%-34s %8s s   (%s x cp + sync; goal <= 1.15 median-shaped, <= 1.30 mixed; %s filed)\n' "varnok-cli organize (copy)" \
  "$org_copy_time" "$(ratio "$org_copy_time" "$cp_time")" "$filed"
# The disk's speed drifts between rounds (cp + sync alone has varied two-fold in one run), and each
# round's two copies meet the same moment of it: the ratio within each round, median and range.
round_ratios=$(paste -d' ' <(printf '%s\n' "${org_copy_times[@]}") <(printf '%s\n' "${cp_times[@]}") |
  awk '$2 > 0 { print $1 / $2 }' | sort -n |
  awk '{ v[NR] = $1 } END { if (!NR) { print "n/a"; exit }
    printf "%.2f (%.2f-%.2f)", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }')
printf '%-34s %s x cp + sync\n' "  the same round by round" "$round_ratios"
printf '%-34s %8s s\n' "mv ($books books)" "$mv_time"
printf '%-34s %8s s   (%s x mv; goal <= 0.20 s for 2000 books; %s moved)\n' "varnok-cli organize --move" \
  "$org_move_time" "$(ratio "$org_move_time" "$mv_time")" "$moved"
if [ "$pairs" -gt 0 ]; then
  echo
  echo "The journal's cost, from $pairs pairs (wall and cpu = user + system are medians, in seconds):"
  printf '  %-18s %11s %11s %11s %11s   %s\n' "" "wall with" "without" "cpu with" "without" "ratio of each pair's wall times"
  for kind in copy move; do
    read -r ww wo cw co q1 q2 q3 <<<"$(journal_summary journal_$kind bare_$kind)"
    printf '  %-18s %11s %11s %11s %11s   median %s x (quartiles %s-%s; goal <= 1.03)\n' \
      "organize ($kind)" "$ww" "$wo" "$cw" "$co" "$q2" "$q1" "$q3"
  done
fi
for count in "${many_counts[@]}"; do
  printf '%-34s %8s s   (%s us a book, peak %s MB; %s moved; goal for 100000: <= 15 s, <= 100 MB)\n' \
    "varnok-cli organize --move ($count)" "${many_time[$count]}" \
    "$(awk -v s="${many_time[$count]}" -v n="$count" 'BEGIN { printf "%.0f", s / n * 1e6 }')" \
    "${many_memory[$count]}" "${many_moved[$count]}"
done
echo "(levels: $levels)"
