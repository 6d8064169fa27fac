#!/usr/bin/env bash
# Watch benchmark: varnok-cli watch against varnok-cli organize, in the same run on the same books.
#   speed   BOOKS books copied (cp) into a watched folder, timed until the watch has filed the last
#           one, against the same copy into a plain folder followed by organize on it. The two take
#           turns at going first, ROUNDS times; the ratio of each pair is printed.
#   idle    the processor time (user + system) and the wake-ups (context switches) of a watch over
#           a folder tree, with nothing arriving, over IDLE_SECONDS.
#   memory  the resident size of one watch after MEM_SMALL books have passed through it, and after
#           MEM_BOOKS: hard links of one small book, moved in by the thousand and moved out into
#           the collection (--move --rename none --no-folders, so each keeps its unique name),
#           each thousand then put on a shelf of its own (MEM_ONE_FOLDER=1: all in one folder).
# Usage: bench/watch.sh [BUILD_DIR]    (default: build-bench-watch beside the sources)
# Environment: BOOKS (default 10000), SIZE_KB (default 100), ROUNDS (default 3), IDLE_SECONDS
# (default 30), MEM_SMALL (default 1000), MEM_BOOKS (default 100000), BENCH_TMP (where the books
# go; default $TMPDIR or /var/tmp; needs about 3 x BOOKS x SIZE_KB of space), SKIP (a comma list of
# speed, idle, memory to leave out).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-watch}
books=${BOOKS:-10000}
size_kb=${SIZE_KB:-100}
rounds=${ROUNDS:-3}
idle_seconds=${IDLE_SECONDS:-30}
mem_small=${MEM_SMALL:-1000}
mem_books=${MEM_BOOKS:-100000}
skip=${SKIP:-}

. "$root/bench/build-cli.sh"
levels=language,author,series

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/var/tmp}}/varnok-bench-watch.XXXXXX")
watch_pid=
cleanup() {
  if [ -n "$watch_pid" ]; then kill "$watch_pid" 2>/dev/null || true; wait "$watch_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# The passes' journals go to the scratch folder, never to the user's own; no notifications.
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
# Its messages in English, which the figures below are read from.
mkdir -p "$XDG_CONFIG_HOME/Varnok"
cp "$root/data/eng.lng" "$XDG_CONFIG_HOME/Varnok/"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
skipped() { [[ ",$skip," == *",$1,"* ]]; }

# start_watch OUT_FILE ARGS...: starts a watch in the background, waits until it watches.
start_watch() {
  local out=$1
  shift
  "$cli" watch --no-notify "$@" >"$out" 2>"$out.err" &
  watch_pid=$!
  until grep -q 'watching ' "$out.err" 2>/dev/null; do
    kill -0 "$watch_pid" 2>/dev/null || { cat "$out.err" >&2; exit 1; }
    sleep 0.05
  done
}
stop_watch() {
  kill "$watch_pid"
  wait "$watch_pid" || true
  watch_pid=
}
# wait_lines FILE COUNT: until FILE holds COUNT lines.
wait_lines() {
  while [ "$(wc -l <"$1")" -lt "$2" ]; do
    kill -0 "$watch_pid" 2>/dev/null || { echo "the watch ended early" >&2; exit 1; }
    sleep 0.05
  done
}
proc_field() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

if ! skipped speed; then
  echo "== generating $books books of about $size_kb KB in $work/library"
  "$build/bin/varnok_make_library" "$work/library" "$books" "$size_kb" >/dev/null
  sync
  # Both contenders read from a warm page cache.
  find "$work/library" -name '*.epub' -exec cat {} + >/dev/null

  watch_times=() organize_times=() organize_only=() pair_ratios=()
  run_watch() {
    rm -rf "$work/in" "$work/out-w"
    mkdir "$work/in"
    sync
    start_watch "$work/watch.out" --levels "$levels" --output "$work/out-w" "$work/in"
    local t0 t1
    t0=$(now)
    cp -r "$work/library/." "$work/in/"
    wait_lines "$work/watch.out" "$books"
    t1=$(now)
    stop_watch
    watch_times+=("$(elapsed "$t0" "$t1")")
    filed_w=$(grep -c '^1	' "$work/watch.out" || true)
  }
  run_organize() {
    rm -rf "$work/in-o" "$work/out-o"
    mkdir "$work/in-o"
    sync
    local t0 t1 t2
    t0=$(now)
    cp -r "$work/library/." "$work/in-o/"
    t1=$(now)
    "$cli" organize --levels "$levels" --output "$work/out-o" "$work/in-o" >"$work/organize.out" 2>/dev/null
    t2=$(now)
    organize_times+=("$(elapsed "$t0" "$t2")")
    organize_only+=("$(elapsed "$t1" "$t2")")
    filed_o=$(grep -c '^1	' "$work/organize.out" || true)
  }
  for round in $(seq "$rounds"); do
    echo "== round $round of $rounds"
    if [ $((round % 2)) = 1 ]; then run_watch; run_organize; else run_organize; run_watch; fi
    pair_ratios+=("$(ratio "${organize_times[-1]}" "${watch_times[-1]}")")
  done
  rm -rf "$work/in" "$work/out-w" "$work/in-o" "$work/out-o"
fi

if ! skipped idle; then
  echo "== an idle watch over $idle_seconds s"
  mkdir -p "$work/idle"
  # A tree of folders to watch, with books in it that were there before (--new-only leaves them).
  "$build/bin/varnok_make_library" "$work/idle" 500 1 >/dev/null
  start_watch "$work/idle.out" --new-only --output "$work/idle-out" "$work/idle"
  sleep 1
  read -r utime0 stime0 < <(awk '{ print $14, $15 }' "/proc/$watch_pid/stat")
  switches0=$(( $(proc_field "$watch_pid" voluntary_ctxt_switches) + $(proc_field "$watch_pid" nonvoluntary_ctxt_switches) ))
  sleep "$idle_seconds"
  read -r utime1 stime1 < <(awk '{ print $14, $15 }' "/proc/$watch_pid/stat")
  switches1=$(( $(proc_field "$watch_pid" voluntary_ctxt_switches) + $(proc_field "$watch_pid" nonvoluntary_ctxt_switches) ))
  idle_folders=$(sed -n 's/.*watching \([0-9]*\) folders.*/\1/p' "$work/idle.out.err")
  stop_watch
  ticks=$(getconf CLK_TCK)
  idle_cpu=$(awk -v t=$((utime1 + stime1 - utime0 - stime0)) -v hz="$ticks" 'BEGIN { printf "%.3f", t / hz }')
  idle_switches=$((switches1 - switches0))
fi

if ! skipped memory; then
  echo "== memory: $mem_small and then $mem_books books through one watch"
  mkdir -p "$work/mem-lib" "$work/mem-stage" "$work/mem-in"
  "$build/bin/varnok_make_library" "$work/mem-lib" 1 1 >/dev/null
  book=$(find "$work/mem-lib" -name '*.epub' | head -1)
  # Hard links of one book, a thousand to a folder, each with a name of its own; a copy of the
  # book for every 50,000 links, since a file system limits the links of one file (ext4: 65,000).
  python3 - "$book" "$work/mem-stage" "$mem_books" <<'EOF'
import os, shutil, sys
book, stage, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
copies = []
for i in range(count):
    if i % 50000 == 0:
        copies.append(book + ".%d" % len(copies))
        shutil.copyfile(book, copies[-1])
    folder = os.path.join(stage, "g%05d" % (i // 1000))
    if i % 1000 == 0:
        os.mkdir(folder)
    os.link(copies[-1], os.path.join(folder, "b%07d.epub" % i))
EOF
  VARNOK_WATCH_QUIET_MS=200 start_watch "$work/mem.out" --move --rename none --no-folders --output "$work/mem-out" "$work/mem-in"
  rss_start=$(proc_field "$watch_pid" VmRSS)
  passed=0
  for group in "$work/mem-stage"/g*; do
    n=$(find "$group" -name '*.epub' | wc -l)
    mv "$group" "$work/mem-in/"
    passed=$((passed + n))
    wait_lines "$work/mem.out" "$passed"
    # A collection spreads its books over folders; every pass lists the folder it files into,
    # so one folder of all the books would measure that listing, not the watch. MEM_ONE_FOLDER=1
    # keeps them in one.
    if [ "${MEM_ONE_FOLDER:-0}" != 1 ]; then
      mkdir -p "$work/mem-shelf"
      mv "$work/mem-out" "$work/mem-shelf/$(basename "$group")"
      mkdir "$work/mem-out"
    fi
    if [ "$passed" -le "$mem_small" ]; then rss_small=$(proc_field "$watch_pid" VmRSS); fi
  done
  rss_large=$(proc_field "$watch_pid" VmRSS)
  hwm=$(proc_field "$watch_pid" VmHWM)
  mem_filed=$(grep -c '^1	' "$work/mem.out" || true)
  stop_watch
fi

echo
if ! skipped speed; then
  echo "Speed: $books books of about $size_kb KB copied in (levels $levels), seconds per round:"
  printf '  %-44s %s\n' "cp + watch, until the last is filed" "${watch_times[*]}"
  printf '  %-44s %s\n' "cp, then organize" "${organize_times[*]}"
  printf '  %-44s %s\n' "  of which organize alone" "${organize_only[*]}"
  printf '  %-44s %s\n' "ratio of each pair (organize / watch)" "${pair_ratios[*]}"
  printf '  median: watch %s s, cp + organize %s s: the watch runs at %s x organize'"'"'s speed (goal >= 0.90)\n' \
    "$(printf '%s\n' "${watch_times[@]}" | median)" "$(printf '%s\n' "${organize_times[@]}" | median)" \
    "$(printf '%s\n' "${pair_ratios[@]}" | median)"
  echo "  filed in the last round: watch $filed_w, organize $filed_o of $books"
fi
if ! skipped idle; then
  printf 'Idle: a watch over %s folders for %s s used %s s of processor time and was woken %s times\n' \
    "$idle_folders" "$idle_seconds" "$idle_cpu" "$idle_switches"
fi
if ! skipped memory; then
  printf 'Memory (resident): %s kB at the start, %s kB after %s books, %s kB after %s books (%s x); peak %s kB; %s filed\n' \
    "$rss_start" "$rss_small" "$mem_small" "$rss_large" "$mem_books" "$(ratio "$rss_large" "$rss_small")" "$hwm" "$mem_filed"
fi
