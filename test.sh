#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#
#   ./test.sh          the functional suite (unit, process, window and FUSE tests) on the build the
#                      package is made from, then the Debian package's checks: the run for every
#                      change, a few minutes
#   ./test.sh --full   all of that, then the whole suite again under AddressSanitizer and
#                      UndefinedBehaviorSanitizer, the threaded parts under ThreadSanitizer, and
#                      every fuzz target (what CI runs)
set -euo pipefail
cd "$(dirname "$0")"

full=no
for arg in "$@"; do
  case $arg in
    --full) full=yes ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown argument $arg (--full or nothing)" >&2; exit 2 ;;
  esac
done

if [ "$full" = yes ]; then
  ./scripts/install-deps --full
else
  ./scripts/install-deps
fi

jobs=$(nproc 2>/dev/null || echo 2)
# Tests at a time: twice the cores, since many of them (the watch's, the killed passes') spend
# their time waiting for a quiet time or a child process rather than computing.
test_jobs=${VARNOK_TEST_JOBS:-$((2 * jobs))}
# The benchmarks are not tests; bench/'s scripts build them in folders of their own.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_BUILD_BENCH=OFF >/dev/null
echo "== build (at ${SECONDS}s)"
cmake --build build -j "$jobs"
echo "== suite (at ${SECONDS}s)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$test_jobs" --timeout 600

# The Debian package, from the objects just built, checked as Debian's tools and a user meet it.
if command -v lintian >/dev/null && command -v appstreamcli >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  echo "== Debian package (at ${SECONDS}s)"
  deb=$(scripts/package.sh build build/package)
  scripts/check-package.sh "$deb" build
else
  echo "== package check skipped: dpkg-dev, lintian or appstream is not installed"
fi

# The whole suite once more, with AddressSanitizer and UndefinedBehaviorSanitizer over every
# target (programs, libraries, tests), in a build folder of its own. A report of any process, also
# of a program a test starts and whose end it does not check, fails the run: every report goes to
# a file of its own, and the files are shown at the end. Optimised lightly and with line tables
# only, which builds in a fraction of the time of a full debug build.
show_reports() {
  local reports=$1 found=0
  compgen -G "$reports/*" >/dev/null || return 0
  for report in "$reports"/*; do
    echo "-- $report"
    cat "$report"
    # LeakSanitizer says so when a thread of an ending process was itself ending and could not be
    # stopped to look at its registers: a note about what it could not check, not a report of this
    # program's. Any other line is one.
    grep -qv 'Unable to get registers from thread' "$report" && found=1
  done
  [ "$found" = 0 ] && return 0
  echo "== sanitizer reports found"
  return 1
}

sanitized_suite() {
  echo "== sanitizers (AddressSanitizer + UndefinedBehaviorSanitizer) (at ${SECONDS}s)"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
    -DVARNOK_SANITIZE=address,undefined -DVARNOK_BUILD_BENCH=OFF "${no_ccache[@]}" >/dev/null
  cmake --build build-asan -j "$jobs"
  local reports="$PWD/build-asan/sanitizer-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  local status=0
  ASAN_OPTIONS="log_path=$reports/asan:exitcode=66:detect_leaks=1:check_initialization_order=1:strict_init_order=1" \
  UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:exitcode=66" \
  LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure -j "$test_jobs" --timeout 900 || status=$?
  show_reports "$reports" || return 1
  return "$status"
}

# ThreadSanitizer over the code that runs on several threads: the pass's read-ahead (the pass
# tests and varnok-cli organize) and varnok-cli info, which reads books on several threads. Only
# what those need is built, without the window: Qt's own locks are not instrumented, and nothing
# of the window shares data between threads. Address-space randomisation is turned off for the
# run, since this runtime cannot map its shadow memory under the kernel's widest randomisation.
thread_suite() {
  echo "== ThreadSanitizer (read-ahead and info) (at ${SECONDS}s)"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
    -DVARNOK_SANITIZE=thread -DVARNOK_BUILD_BENCH=OFF -DVARNOK_BUILD_GUI=OFF "${no_ccache[@]}" >/dev/null
  cmake --build build-tsan -j "$jobs" --target varnok_organize_tests varnok_cli_tests varnok-cli
  local reports="$PWD/build-tsan/sanitizer-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  local status=0
  export TSAN_OPTIONS="log_path=$reports/tsan:exitcode=66:halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"
  # The organize tests in as many shards as there are cores, side by side: their kill loops fork a
  # pass after every step, which under this runtime is most of the stage's time.
  local shards=() shard
  for ((shard = 0; shard < jobs; shard++)); do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
      setarch "$(uname -m)" -R build-tsan/bin/varnok_organize_tests --gtest_brief=1 &
    shards+=("$!")
  done
  for shard in "${shards[@]}"; do wait "$shard" || status=1; done
  setarch "$(uname -m)" -R build-tsan/bin/varnok_cli_tests --gtest_brief=1 \
    --gtest_filter='InfoCommandTest.*:CliTest.*' || status=$?
  unset TSAN_OPTIONS
  show_reports "$reports" || return 1
  return "$status"
}

if [ "$full" = no ]; then
  echo "== all tests passed in ${SECONDS}s (./test.sh --full adds the sanitizers and fuzzing)"
  exit 0
fi

# The builds of --full go without ccache. Each has a build folder of its own, which ninja keeps up
# to date between runs; a cache would only pay off for a clone that builds them from nothing, and
# with an empty cache (CI's) it adds the hashing of every compilation's headers, some 8 % of it.
no_ccache=(-DVARNOK_CCACHE=OFF)

sanitized_suite
thread_suite

# clang with its libFuzzer and sanitizer runtimes: probe with an empty fuzz target.
fuzzing_available() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/probe.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
  local status=$?
  rm -rf "$probe"
  return $status
}

fuzz=no
if [ -f fuzz/CMakeLists.txt ]; then
  if fuzzing_available; then
    fuzz=yes
  else
    echo "== fuzzing skipped: clang with libFuzzer and the sanitizer runtimes is not installed"
  fi
fi
if [ "$fuzz" = yes ]; then
  echo "== fuzzing (clang, AddressSanitizer + UndefinedBehaviorSanitizer) (at ${SECONDS}s)"
  cmake -S . -B build-fuzz -G Ninja -DVARNOK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ "${no_ccache[@]}" >/dev/null
  cmake --build build-fuzz -j "$jobs"
  seconds=${VARNOK_FUZZ_SECONDS:-20}
  # The two targets that hold the quick ZIP and XML readers against libzip and expat guard the
  # readers every book goes through; they get longer, and start from every input kept so far.
  differential_seconds=${VARNOK_FUZZ_DIFFERENTIAL_SECONDS:-30}
  # As many targets at a time as there are cores; each one's last lines are shown when it ends,
  # and a finding in any of them fails the run. What a run learns is kept: the inputs that reach
  # code the seeds do not are minimised into fuzz/seeds/ (libFuzzer's -merge=1 adds only those),
  # to be committed with the change, so that the next run starts where this one ended.
  fuzz_one() {
    local fuzzer=$1 name corpus seeds time=$seconds dictionary=()
    name=$(basename "$fuzzer")
    corpus="build-fuzz/corpus/$name"
    seeds="fuzz/seeds/$name"
    mkdir -p "$corpus" "$seeds"
    case $name in fuzz_zip_entries|fuzz_xml_document) time=$differential_seconds ;; esac
    # A target's dictionary (the tokens of its format) lets the fuzzer reach past the syntax sooner.
    [ -f "fuzz/$name.dict" ] && dictionary=(-dict="fuzz/$name.dict")
    local status=0
    "$fuzzer" -max_total_time="$time" -rss_limit_mb=2048 -print_final_stats=1 "${dictionary[@]}" "$corpus" "$seeds" \
      >"build-fuzz/$name.log" 2>&1 || status=$?
    echo "-- $name for ${time}s: exit $status"
    tail -n 12 "build-fuzz/$name.log"
    if [ "$status" = 0 ]; then
      local before after
      before=$(find "$seeds" -type f | wc -l)
      "$fuzzer" -merge=1 -rss_limit_mb=2048 "$seeds" "$corpus" >"build-fuzz/$name.merge.log" 2>&1 ||
        { echo "-- $name: keeping what it learnt failed"; tail -n 5 "build-fuzz/$name.merge.log"; }
      after=$(find "$seeds" -type f | wc -l)
      [ "$after" = "$before" ] || echo "-- $name: $((after - before)) new inputs kept in $seeds"
    fi
    return "$status"
  }
  running=() failed=0
  for fuzzer in build-fuzz/bin/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    if [ "${#running[@]}" -ge "$jobs" ]; then
      wait "${running[0]}" || failed=1
      running=("${running[@]:1}")
    fi
    fuzz_one "$fuzzer" &
    running+=("$!")
  done
  for pid in "${running[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" = 0 ] || { echo "== a fuzz target found a fault"; exit 1; }
fi
echo "== all tests passed in ${SECONDS}s"
