#!/usr/bin/env bash
# Window benchmark: the real main window under Xvfb with a generated library.
#   - a copy pass over PASS_BOOKS books (levels language, author and series) started the way a
#     user starts it: the start button pressed through the X server (xdotool), timed from the
#     press reaching the window to the last book filed; beside varnok-cli organize with the same
#     levels on the same books, in the same rounds, the two taking turns at going first;
#   - the preview button the same way, on the same books, beside varnok-cli organize --dry-run;
#   - unless LISTING=0: listing 10,000 and 100,000 books (the 100,000 are hard links of the
#     10,000), by a drop on the shown window and as the start-up folder argument, with the
#     resident memory once listed; and the same drop until the title, author, language and
#     series columns are filled: the time to list, the time to fill and the memory once filled,
#     beside BASE_BUILD's drop (an earlier build, for today's figures) in the same rounds;
#   - unless LATENCY=0 (or LISTING=0): how the window answers while those columns fill, for 10,000
#     and 100,000 books: a wheel turn or a click posted to the list every 50 ms from a thread of
#     its own, timed from being posted to being handled and to the list being painted after it,
#     and a 10 ms timer's lateness; the same once the columns are filled, for reference.
# Usage: bench/window.sh [BUILD_DIR]    (default: build-bench-window beside the sources)
# Environment: ROUNDS (default 3; medians are reported), PASSES (default 1; 0 leaves out the copy
# pass and the preview), BASE_BUILD (a build folder of an earlier commit holding
# bin/varnok_bench_window; its drop is timed beside this one's), PASS_BOOKS (default 2000), SHAPE (the
# pass library's shape: median, the default, mixed or old; see bench/library/MakeLibrary.cpp),
# COVER_KB (the cover's size; default: the shape's own), LISTING (default 1), LATENCY (default 1), BENCH_TMP (where the libraries go; default $TMPDIR or /var/tmp; needs about 3 GB).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-window}
rounds=${ROUNDS:-3}
pass_books=${PASS_BOOKS:-2000}
shape=${SHAPE:-median}
listing=${LISTING:-1}
latency=${LATENCY:-1}
[ "$listing" = 1 ] || latency=0
passes=${PASSES:-1}
base_build=${BASE_BUILD:-}
if [ -n "$base_build" ] && [ ! -x "$base_build/bin/varnok_bench_window" ]; then
  echo "BASE_BUILD has no bin/varnok_bench_window" >&2
  exit 2
fi

for tool in xvfb-run xdotool /usr/bin/time; do
  command -v "$tool" >/dev/null ||
    { echo "bench/window.sh needs $tool (scripts/install-deps installs it)" >&2; exit 2; }
done
if [ ! -x "$build/bin/varnok-cli" ] || [ ! -x "$build/bin/varnok_make_library" ] ||
   [ ! -x "$build/bin/varnok_bench_window" ]; then
  echo "== building varnok-cli, the library generator and the window driver in $build"
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build" -j 2 --target varnok-cli varnok_make_library varnok_bench_window >/dev/null
fi
cli=$build/bin/varnok-cli
driver=$build/bin/varnok_bench_window
levels=language,author,series

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/var/tmp}}/varnok-bench-window.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The passes' journals go to the scratch folder, never to the user's own.
export XDG_STATE_HOME="$work/state"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
# paired A B: A's time over B's round by round (the two ran in the same round, one after the
# other, so a busy moment of the machine meets both): the median, and the lowest and highest.
paired() {
  paste -d' ' <(printf '%s\n' ${times[$1]}) <(printf '%s\n' ${times[$2]}) | awk '$2 > 0 { print $1 / $2 }' | sort -n |
    awk '{ v[NR] = $1 } END { if (!NR) { print "n/a"; exit }
      printf "%.2f (%.2f-%.2f)", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
window() { xvfb-run -a -s "-screen 0 1920x1080x24" "$driver" "$@"; }
base_window() { xvfb-run -a -s "-screen 0 1920x1080x24" "$base_build/bin/varnok_bench_window" "$@"; }

# pressed MODE FOLDER OUTPUT: the driver lists FOLDER and waits; xdotool presses the button
# through the X server; prints the driver's report.
pressed() {
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    set -euo pipefail
    fifo=$(mktemp -u) && mkfifo "$fifo"
    "$1" "$2" "$3" "$4" >"$fifo" &
    driver=$!
    exec 3<"$fifo"
    rm -f "$fifo"
    read -r ready window x y <&3
    [ "$ready" = ready ] || { echo "the driver did not get ready" >&2; kill "$driver"; exit 1; }
    xdotool mousemove --window "${window#window=}" "${x#x=}" "${y#y=}" click 1
    cat <&3
    wait "$driver"' pressed "$driver" "$@"
}

echo "== generating the libraries in $work ($shape books)"
"$build/bin/varnok_make_library" "$work/lib-pass" "$pass_books" ${COVER_KB:-} --shape="$shape" >/dev/null
if [ "$listing" = 1 ]; then
  "$build/bin/varnok_make_library" "$work/lib10k" 10000 8 --shape=old >/dev/null
  mkdir "$work/lib100k"
  for part in 0 1 2 3 4 5 6 7 8 9; do cp -al "$work/lib10k" "$work/lib100k/part$part"; done
fi
sync
find "$work/lib-pass" -name '*.epub' -exec cat {} + >/dev/null
if [ "$listing" = 1 ]; then find "$work/lib10k" -name '*.epub' -exec cat {} + >/dev/null; fi

declare -A times memory
# Each pass starts on a quiet disk, so that neither meets the other's write-back.
quiet() { sync; sleep 2; }
run_cli() {  # KEY OUTPUT LIBRARY [OPTION...]
  local key=$1 output=$2 library=$3 line
  shift 3
  quiet
  # A run that does not file every book still counts; its exit status is not the point here.
  line=$( { /usr/bin/time -f '%e %U %S' "$cli" organize --output "$output" --levels "$levels" "$@" "$library" \
    >"$work/$key.out" || true; } 2>&1 | tail -1)
  times[$key]+="$(echo "$line" | awk '{ print $1 }') "
  times[$key-cpu]+="$(echo "$line" | awk '{ printf "%.2f", $2 + $3 }') "
}
run_window() {  # KEY MODE LIBRARY OUTPUT
  local key=$1 out
  quiet
  out=$(pressed "$2" "$3" "$4")
  times[$key]+="$(echo "$out" | field seconds) "
  times[$key-cpu]+="$(echo "$out" | field cpu_seconds) "
  filed[$key]=$(echo "$out" | field filed)
}
declare -A filed

for round in $(seq "$rounds"); do
  echo "== round $round of $rounds"
  if [ "$listing" = 1 ]; then
    for library in lib10k lib100k; do
      for mode in list-drop list-command-line; do
        out=$(window "$mode" "$work/$library")
        times[$library-$mode]+="$(echo "$out" | field seconds) "
        memory[$library-$mode]+="$(echo "$out" | field rss_mb) "
      done
    done
  fi

  if [ "$listing" = 1 ]; then
    # The drop until the columns are filled, and the earlier build's drop, taking turns at going
    # first.
    for library in lib10k lib100k; do
      fill() {
        out=$(window list-fill "$work/$library")
        times[$library-fill-listed]+="$(echo "$out" | field seconds) "
        times[$library-fill]+="$(echo "$out" | field fill_seconds) "
        memory[$library-fill]+="$(echo "$out" | field rss_mb) "
        memory[$library-fill-peak]+="$(echo "$out" | field peak_rss_mb) "
      }
      base_drop() {
        [ -n "$base_build" ] || return 0
        out=$(base_window list-drop "$work/$library")
        times[$library-base-list-drop]+="$(echo "$out" | field seconds) "
        memory[$library-base-list-drop]+="$(echo "$out" | field rss_mb) "
      }
      if [ $((round % 2)) -eq 1 ]; then fill; base_drop; else base_drop; fill; fi
    done
  fi
  [ "$passes" = 1 ] || continue

  # The window and the command line take turns at going first.
  copy_cli() { run_cli cli "$work/out-cli" "$work/lib-pass"; }
  copy_window() { run_window window press-start "$work/lib-pass" "$work/out-window"; }
  if [ $((round % 2)) -eq 1 ]; then copy_cli; copy_window; else copy_window; copy_cli; fi
  if ! diff -q <(cd "$work/out-cli" && find . | sort) <(cd "$work/out-window" && find . | sort) >/dev/null; then
    echo "the window and varnok-cli filed the books differently" >&2
    exit 1
  fi
  rm -rf "$work/out-cli" "$work/out-window"

  mkdir -p "$work/out-preview"
  preview_cli() { run_cli dry-run "$work/out-preview" "$work/lib-pass" --dry-run; }
  preview_window() { run_window preview press-preview "$work/lib-pass" "$work/out-preview"; }
  if [ $((round % 2)) -eq 1 ]; then preview_window; preview_cli; else preview_cli; preview_window; fi
  would=$(grep -c '^1	' "$work/dry-run.out" || true)
  if [ "$would" != "${filed[preview]}" ]; then
    echo "the preview would file ${filed[preview]} books, varnok-cli organize --dry-run $would" >&2
    exit 1
  fi
done

# Answering while the columns fill: every figure of every round, by name.
declare -A latencies
latency_round() {  # LIBRARY
  local out pair
  out=$(window fill-latency "$work/$1" 2>/dev/null)
  for pair in $out; do latencies[$1-${pair%%=*}]+="${pair#*=} "; done
}
if [ "$latency" = 1 ]; then
  for round in $(seq "$rounds"); do
    echo "== answering while the columns fill, round $round of $rounds"
    latency_round lib10k
    latency_round lib100k
  done
fi

med() { printf '%s\n' ${times[$1]} | median; }
mem() { printf '%s\n' ${memory[$1]} | median; }
echo
echo "Every round, in seconds (the figures below are medians):"
keys=()
if [ "$passes" = 1 ]; then keys=(cli window cli-cpu window-cpu dry-run preview dry-run-cpu preview-cpu); fi
if [ "$listing" = 1 ]; then
  keys=(lib10k-list-drop lib10k-list-command-line lib100k-list-drop lib100k-list-command-line
        lib10k-fill-listed lib10k-fill lib100k-fill-listed lib100k-fill "${keys[@]}")
  if [ -n "$base_build" ]; then keys=(lib10k-base-list-drop lib100k-base-list-drop "${keys[@]}"); fi
fi
for key in "${keys[@]}"; do
  printf '  %-28s %s\n' "$key" "${times[$key]}"
done
echo
if [ "$listing" = 1 ]; then
  for library in lib10k lib100k; do
    for mode in list-drop list-command-line; do
      count=$([ "$library" = lib10k ] && echo 10000 || echo 100000)
      printf '%-44s %7s s %6s MB resident\n' "list $count books ($mode)" "$(med "$library-$mode")" \
        "$(mem "$library-$mode")"
    done
  done
  echo "  (goal: 100000 books <= 2 s and <= 200 MB resident)"
  echo
  echo "The title, author, language and series columns (drop until filled):"
  for library in lib10k lib100k; do
    count=$([ "$library" = lib10k ] && echo 10000 || echo 100000)
    printf '%-44s %7s s\n' "list $count books, this build" "$(med "$library-fill-listed")"
    if [ -n "$base_build" ]; then
      printf '%-44s %7s s   (%s x the earlier build)\n' "list $count books, earlier build" \
        "$(med "$library-base-list-drop")" "$(ratio "$(med "$library-fill-listed")" "$(med "$library-base-list-drop")")"
    fi
    printf '%-44s %7s s\n' "$count books' columns filled, from the drop" "$(med "$library-fill")"
    printf '%-44s %7s MB resident (peak %s MB)\n' "memory once $count rows are filled" \
      "$(mem "$library-fill")" "$(mem "$library-fill-peak")"
    if [ -n "$base_build" ]; then
      printf '%-44s %7s MB resident\n' "memory once $count listed, earlier build" "$(mem "$library-base-list-drop")"
    fi
  done
  echo "  (goal: listing as fast as the earlier build; <= 250 MB with 100000 rows filled)"
fi
if [ "$latency" = 1 ]; then
  lat() { printf '%s\n' ${latencies[$1]} | median; }
  echo
  echo "Answering while the columns fill (ms from being posted; medians of the rounds):"
  printf '%-44s %9s %9s %9s   %9s %9s %9s\n' "" "fill p50" "p99" "max" "idle p50" "p99" "max"
  for library in lib10k lib100k; do
    count=$([ "$library" = lib10k ] && echo 10000 || echo 100000)
    for what in input:"wheel/click handled" painted:"list painted after it" timer_late:"10 ms timer, late by"; do
      printf '%-44s' "$count books: ${what#*:}"
      for phase in fill idle; do
        printf ' %9s' "$(lat "$library-${phase}_${what%%:*}_p50_ms")" "$(lat "$library-${phase}_${what%%:*}_p99_ms")" \
          "$(lat "$library-${phase}_${what%%:*}_max_ms")"
        [ "$phase" = fill ] && printf '  '
      done
      echo
    done
    printf '%-44s %9s s (%s events timed during the fill)\n' "$count books: columns filled in" \
      "$(lat "$library-fill_seconds")" "$(lat "$library-fill_events")"
  done
  echo "  (goal: what the user does answered well within 100 ms while the columns fill)"
fi
[ "$passes" = 1 ] || exit 0
echo "(varnok-cli: the whole process, its folder search included; window: from the press to the last book)"
printf '%-44s %7s s\n' "varnok-cli organize ($pass_books $shape books)" "$(med cli)"
printf '%-44s %7s s   (%s x varnok-cli; goal <= 1.15; %s filed)\n' "window copy pass, start pressed" \
  "$(med window)" "$(ratio "$(med window)" "$(med cli)")" "${filed[window]}"
printf '%-44s %s\n' "  the same round by round (median, range)" "$(paired window cli) x varnok-cli"
printf '%-44s %7s s\n' "varnok-cli organize, processor time" "$(med cli-cpu)"
printf '%-44s %7s s   (%s x varnok-cli)\n' "window copy pass, processor time" "$(med window-cpu)" \
  "$(ratio "$(med window-cpu)" "$(med cli-cpu)")"
printf '%-44s %7s s   (%s books/s)\n' "varnok-cli organize --dry-run ($pass_books)" "$(med dry-run)" \
  "$(awk -v n="$pass_books" -v s="$(med dry-run)" 'BEGIN { if (s > 0) printf "%.0f", n / s }')"
printf '%-44s %7s s   (%s x --dry-run; goal <= 1.15; %s books/s)\n' "window preview, preview pressed" \
  "$(med preview)" "$(ratio "$(med preview)" "$(med dry-run)")" \
  "$(awk -v n="$pass_books" -v s="$(med preview)" 'BEGIN { if (s > 0) printf "%.0f", n / s }')"
printf '%-44s %s\n' "  the same round by round (median, range)" "$(paired preview dry-run) x --dry-run"
printf '%-44s %7s s\n' "varnok-cli organize --dry-run, processor time" "$(med dry-run-cpu)"
printf '%-44s %7s s   (%s x --dry-run)\n' "window preview, processor time" "$(med preview-cpu)" \
  "$(ratio "$(med preview-cpu)" "$(med dry-run-cpu)")"
