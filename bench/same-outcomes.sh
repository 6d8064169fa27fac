#!/usr/bin/env bash
# Checks that two builds of varnok-cli file the same books the same way: every row's outcome,
# status and target, and the tree of folders and files made, for a copy pass, a move pass and a
# dry run, plus the whole of `info --json`, on generated libraries (median and mixed shapes by
# default) and on any further folders of books given. A speed change must leave all of it as it was.
# Usage: bench/same-outcomes.sh OLD_CLI NEW_CLI [BOOK_FOLDER...]
# Environment: BOOKS (default 2000), SHAPES (default "median mixed"; empty for none), GENERATOR (default: the
# varnok_make_library beside NEW_CLI), BENCH_TMP (where the libraries go; default $TMPDIR or /var/tmp).
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_CLI NEW_CLI [BOOK_FOLDER...]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
books=${BOOKS:-2000}
generator=${GENERATOR:-$(dirname "$new")/varnok_make_library}
levels=language,author,series

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/var/tmp}}/varnok-same.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"

libraries=()
for shape in ${SHAPES-median mixed}; do
  echo "== generating $books $shape books"
  "$generator" "$work/$shape" "$books" --shape="$shape" >/dev/null
  libraries+=("$work/$shape")
done
for folder in "$@"; do libraries+=("$(realpath "$folder")"); done

# run CLI NAME LIBRARY: every kind of pass over a copy of the library, its output with the scratch
# folder written as WORK, and the trees made.
run() {
  local cli=$1 name=$2 library=$3 out=$work/$2
  mkdir -p "$out"
  "$cli" info --json "$library" >"$out/info" 2>"$out/info.err" || true
  "$cli" organize --dry-run --levels "$levels" --output "$out/dry" "$library" >"$out/dry-run" 2>&1 || true
  "$cli" organize --levels "$levels" --output "$out/copy" "$library" >"$out/copy-pass" 2>&1 || true
  cp -al "$library" "$out/src"
  "$cli" organize --move --levels "$levels" --output "$out/move" "$out/src" >"$out/move-pass" 2>&1 || true
  (cd "$out" && find copy move src | sort) >"$out/trees"
  sed -i "s|$out/|WORK/|g; s|$library/|LIBRARY/|g" "$out/dry-run" "$out/copy-pass" "$out/move-pass"
  rm -rf "$out/dry" "$out/copy" "$out/move" "$out/src"
}

status=0
for library in "${libraries[@]}"; do
  echo "== $library"
  rm -rf "$work/old" "$work/new"
  run "$old" old "$library"
  run "$new" new "$library"
  rows=$(wc -l <"$work/new/copy-pass")
  filed=$(grep -c '^1	' "$work/new/copy-pass" || true)
  if diff -r "$work/old" "$work/new" >"$work/diff"; then
    echo "   the same: $rows rows of each pass ($filed filed), the trees and info --json"
  else
    echo "   DIFFERENT:"
    head -20 "$work/diff"
    status=1
  fi
done
exit "$status"
