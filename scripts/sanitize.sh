#!/usr/bin/env bash
# The sanitizer pass: every test built with AddressSanitizer (leak detection on) and
# UndefinedBehaviorSanitizer into build-asan/, then each fuzz program of fuzz/ (clang, libFuzzer,
# built into build-fuzz/) run over its corpus with a fixed seed and a fixed number of runs, capped
# in time. HDW_FUZZ_SECONDS fuzzes by time instead (a free seed), for a longer search by hand. Any
# report fails.
#
# `sanitize.sh thread` is the ThreadSanitizer pass instead (not part of the test command): every test
# built with -fsanitize=thread into build-tsan/ and the suite run there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-address}"
case "$mode" in
  address | thread) ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac
asan="${HDW_ASAN_BUILD_DIR:-$root/build-asan}"
fuzz="${HDW_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${HDW_FUZZ_SECONDS:-}"
# Warnings are the regular build's gate: instrumented code draws false maybe-uninitialized
# reports from GCC inside the standard library, so these builds never stop on a warning
# (HDW_WERROR=OFF below).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true

if [ "$mode" = thread ]; then
  tsan="${HDW_TSAN_BUILD_DIR:-$root/build-tsan}"
  # A report fails the test it comes from (exit code 66), also in a child process the test starts.
  export TSAN_OPTIONS="suppressions=$root/scripts/tsan-suppressions.txt:print_suppressions=0:second_deadlock_stack=1"
  echo "== ThreadSanitizer build of the tests ($tsan)"
  cmake -S "$root" -B "$tsan" -DHDW_SANITIZE_THREAD=ON -DHDW_WERROR=OFF >/dev/null
  cmake --build "$tsan" -j"$(nproc)"
  # Instrumented code runs several times slower: fewer tests at once than cores, longer timeouts.
  cd "$tsan" && exec ctest --output-on-failure -j"$(( ($(nproc) + 1) / 2 ))" --timeout 900
fi

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== sanitizer build of the tests ($asan)"
cmake -S "$root" -B "$asan" -DHDW_SANITIZE=ON -DHDW_WERROR=OFF >/dev/null
cmake --build "$asan" -j"$(nproc)"
(cd "$asan" && ctest --output-on-failure -j"$(nproc)" --timeout 600)

# Runs per program: about 25 s each on an 8-core machine. A run can still wander into pictures
# that claim many pixels, whose buffers cost milliseconds each under AddressSanitizer; the time cap
# keeps such a run from taking minutes.
cap_seconds=60
runs_for() {
  case "$1" in
    fuzz_image) echo 170000 ;;
    fuzz_property_list) echo 25000 ;;
    *) echo 150000 ;;
  esac
}

echo "== fuzz programs ($fuzz)${seconds:+, ${seconds} s each}"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -DHDW_FUZZ=ON -DHDW_WERROR=OFF >/dev/null
cmake --build "$fuzz" -j"$(nproc)" --target fuzzers
# Each program's log and any input that failed it stay in $fuzz/logs/ after the pass.
logs="$fuzz/logs"
mkdir -p "$logs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=()
targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
  t="$(basename "$source" .cpp)"
  mkdir -p "$work/$t"
  # New finds go to the scratch folder (first); the tree's corpus is read only. A slow or
  # memory-hungry input counts as a failure too.
  if [ -n "$seconds" ]; then
    budget=(-max_total_time="$seconds")
  else
    budget=(-seed=1 -runs="$(runs_for "$t")" -max_total_time="$cap_seconds")
  fi
  rm -f "$logs/$t-"*
  "$fuzz/fuzz/$t" "${budget[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$logs/$t-" "$work/$t" "$root/fuzz/corpus/$t" >"$logs/$t.log" 2>&1 &
  pids+=($!)
  targets+=("$t")
done
# The report starts at the sanitizer's or libFuzzer's error line (UndefinedBehaviorSanitizer's
# "runtime error" comes before it), where the stack is; the log's end is mostly the shadow map.
report() {
  local log="$1" from
  from="$(grep -n -m1 -E 'runtime error|==[0-9]+== ?ERROR' "$log" | cut -d: -f1 || true)"
  if [ -n "$from" ]; then
    tail -n +"$from" "$log" | head -n 120 || true
  else
    tail -n 40 "$log"
  fi
}
failed=0
for i in "${!pids[@]}"; do
  t="${targets[$i]}"
  log="$logs/$t.log"
  if wait "${pids[$i]}"; then
    runs="$(awk '/^stat::number_of_executed_units/ {print $2}' "$log")"
    rate="$(awk '/^stat::average_exec_per_sec/ {print $2}' "$log")"
    if [ -z "$runs" ]; then
      failed=1
      echo "$t: FAILED: it ended without its final statistics (log: $log)"
      tail -n 20 "$log"
    else
      echo "$t: $runs runs, ${rate:-?}/s, no finding"
    fi
  else
    failed=1
    echo "$t: FAILED (log: $log)"
    report "$log"
    for a in "$logs/$t-"*; do [ -e "$a" ] && echo "input ($a): $(base64 -w0 "$a")"; done
  fi
done
exit "$failed"
