#!/usr/bin/env bash
# Window benchmark: the real main window under Xvfb with a generated library.
#   - listing 10,000 and 100,000 books (the 100,000 are hard links of the 10,000), by a drop on
#     the shown window and as the start-up folder argument, with the resident memory once listed;
#   - a copy pass over 2,000 books (levels language, author and series) in the window, next to
#     varnok-cli organize with the same levels on the same books, in the same rounds.
# Usage: bench/window.sh [BUILD_DIR]    (default: build-bench-window beside the sources)
# Environment: ROUNDS (default 3; medians are reported), PASS_BOOKS (default 2000), SIZE_KB
# (default 300, the size of the books of the pass), BENCH_TMP (where the libraries go; default $TMPDIR or
# /var/tmp; needs about 2 GB).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-window}
rounds=${ROUNDS:-3}
pass_books=${PASS_BOOKS:-2000}
size_kb=${SIZE_KB:-300}

for tool in xvfb-run /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/window.sh needs $tool (apt-get install xvfb time)" >&2; exit 2; }
done
if [ ! -x "$build/bin/varnok-cli" ] || [ ! -x "$build/bin/varnok_make_library" ] ||
   [ ! -x "$build/bin/varnok_bench_window" ]; then
  echo "== building varnok-cli, the library generator and the window driver in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j 2 --target varnok-cli varnok_make_library varnok_bench_window >/dev/null
fi
cli=$build/bin/varnok-cli
driver=$build/bin/varnok_bench_window

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/var/tmp}}/varnok-bench-window.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The passes' journals go to the scratch folder, never to the user's own.
export XDG_STATE_HOME="$work/state"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
window() { xvfb-run -a -s "-screen 0 1920x1080x24" "$driver" "$@"; }

echo "== generating the libraries in $work"
"$build/bin/varnok_make_library" "$work/lib10k" 10000 8 >/dev/null
mkdir "$work/lib100k"
for part in 0 1 2 3 4 5 6 7 8 9; do cp -al "$work/lib10k" "$work/lib100k/part$part"; done
"$build/bin/varnok_make_library" "$work/lib-pass" "$pass_books" "$size_kb" >/dev/null
sync
find "$work/lib10k" "$work/lib-pass" -name '*.epub' -exec cat {} + >/dev/null

declare -A times memory
for round in $(seq "$rounds"); do
  echo "== round $round of $rounds"
  for library in lib10k lib100k; do
    for mode in list-drop list-command-line; do
      out=$(window "$mode" "$work/$library")
      times[$library-$mode]+="$(echo "$out" | field seconds) "
      memory[$library-$mode]+="$(echo "$out" | field rss_mb) "
    done
  done

  # The two take turns at going first, and each starts on a quiet disk, so that neither meets
  # the other's write-back.
  quiet() { sync; sleep 2; }
  run_cli() {
    quiet
    local line
    line=$( { /usr/bin/time -f '%e %U %S' "$cli" organize --output "$work/out-cli" \
      --levels language,author,series "$work/lib-pass" >/dev/null; } 2>&1 | tail -1)
    times[cli]+="$(echo "$line" | awk '{ print $1 }') "
    times[cli-cpu]+="$(echo "$line" | awk '{ printf "%.2f", $2 + $3 }') "
  }
  run_window() {
    quiet
    out=$(window organize "$work/lib-pass" "$work/out-window")
    times[window]+="$(echo "$out" | field seconds) "
    times[window-cpu]+="$(echo "$out" | field cpu_seconds) "
  }
  if [ $((round % 2)) -eq 1 ]; then run_cli; run_window; else run_window; run_cli; fi
  filed=$(echo "$out" | field filed)
  if ! diff -q <(cd "$work/out-cli" && find . | sort) <(cd "$work/out-window" && find . | sort) >/dev/null; then
    echo "the window and varnok-cli filed the books differently" >&2
    exit 1
  fi
  rm -rf "$work/out-cli" "$work/out-window"
done

med() { printf '%s\n' ${times[$1]} | median; }
mem() { printf '%s\n' ${memory[$1]} | median; }
echo
echo "Every round, in seconds (the figures below are medians):"
for key in lib10k-list-drop lib10k-list-command-line lib100k-list-drop lib100k-list-command-line cli window \
  cli-cpu window-cpu; do
  printf '  %-28s %s\n' "$key" "${times[$key]}"
done
echo
for library in lib10k lib100k; do
  for mode in list-drop list-command-line; do
    count=$([ "$library" = lib10k ] && echo 10000 || echo 100000)
    printf '%-40s %7s s %6s MB resident\n' "list $count books ($mode)" "$(med "$library-$mode")" \
      "$(mem "$library-$mode")"
  done
done
echo "  (goal: 100000 books <= 2 s and <= 200 MB resident)"
echo "  (varnok-cli: the whole process, its folder search included; window: the pass alone)"
printf '%-40s %7s s\n' "varnok-cli organize ($pass_books books)" "$(med cli)"
printf '%-40s %7s s   (%s x varnok-cli; goal <= 1.15; %s filed)\n' "window pass ($pass_books books)" \
  "$(med window)" "$(ratio "$(med window)" "$(med cli)")" "$filed"
printf '%-40s %7s s\n' "varnok-cli organize, processor time" "$(med cli-cpu)"
printf '%-40s %7s s   (%s x varnok-cli)\n' "window pass, processor time" "$(med window-cpu)" \
  "$(ratio "$(med window-cpu)" "$(med cli-cpu)")"
