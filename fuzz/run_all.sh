#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer, AddressSanitizer, UBSan) and runs
# every fuzz target for the given number of seconds (default 60) each.
#
#   fuzz/run_all.sh [SECONDS]            all targets
#   FUZZ_TARGETS="fuzz_envelope" fuzz/run_all.sh 30
#
# Each target starts from its seed corpus (fuzz/corpus/<target>, never
# written) plus the inputs earlier runs kept in build-fuzz/corpus/<target>.
# A crash, leak, timeout (one input over 2 s) or out-of-memory (over
# 1024 MiB) fails the run; the input is saved under build-fuzz/findings/.
# While a target runs, a line with its latest figures appears every 10 s.
# A summary table with executions, coverage and findings ends the output.
#
# The build folder is FUZZ_BUILD_DIR (default build-fuzz/), built with JOBS
# parallel jobs (default: every core).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-60}"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
PROGRESS_EVERY=10

if ! [[ "$SECONDS_EACH" =~ ^[0-9]+$ ]] || [ "$SECONDS_EACH" -lt 1 ]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJEX_BUILD_FUZZ=ON -DJEX_BUILD_TESTS=OFF -DJEX_BUILD_EXAMPLES=OFF -DJEX_BUILD_BROKER=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzz_all

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a TARGETS <<<"$FUZZ_TARGETS"
else
  TARGETS=()
  for src in "$ROOT"/fuzz/fuzz_*.cpp; do TARGETS+=("$(basename "$src" .cpp)"); done
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

failed=0
rows=()
for t in "${TARGETS[@]}"; do
  seeds="$ROOT/fuzz/corpus/$t"
  work="$BUILD/corpus/$t"
  findings="$BUILD/findings/$t"
  log="$BUILD/logs/$t.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  # The targets that read XML share one dictionary; the others have their own.
  case "$t" in
    fuzz_envelope | fuzz_cdata_list | fuzz_xml_parser | fuzz_broker_xml | fuzz_client_lists | fuzz_list_paths) dictfile="$ROOT/fuzz/xml_tokens.dict" ;;
    *) dictfile="$ROOT/fuzz/$t.dict" ;;
  esac
  dict=()
  [ -f "$dictfile" ] && dict=(-dict="$dictfile")
  echo "fuzz: $t for ${SECONDS_EACH}s (log: $log)"
  touch "$log.stamp"
  "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=2 -rss_limit_mb=1024 -malloc_limit_mb=1024 \
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" \
    "$work" "$seeds" >"$log" 2>&1 &
  pid=$!
  # A progress line every PROGRESS_EVERY seconds: libFuzzer's latest status
  # line from the log (executions, coverage, corpus).
  started=$SECONDS
  next=$((started + PROGRESS_EVERY))
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    if [ "$SECONDS" -ge "$next" ] && kill -0 "$pid" 2>/dev/null; then
      status="$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -n \
        's/^#\([0-9]*\).* cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).* exec\/s: \([0-9]*\).*/\1 executions, cov \2, ft \3, corpus \4, \5\/s/p' || true)"
      echo "fuzz: $t $((SECONDS - started))/${SECONDS_EACH}s: ${status:-starting}"
      next=$((SECONDS + PROGRESS_EVERY))
    fi
  done
  rc=0
  wait "$pid" || rc=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  corp="$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")"
  found="$(find "$findings" -type f -newer "$log.stamp" | wc -l)"
  rm -f "$log.stamp"
  status=clean
  if [ "$rc" -ne 0 ]; then
    status="FAILED (exit $rc)"
    failed=1
    grep -E 'ERROR: |SUMMARY: |fuzz finding:|runtime error:|Test unit written' "$log" | head -5 | sed 's/^/  /'
  fi
  rows+=("$(printf '%-20s %6ss %12s %7s %9s %7s %9s  %s' "$t" "$SECONDS_EACH" "${execs:-?}" "${cov:-?}" "${ft:-?}" \
    "${corp:-?}" "$found" "$status")")
done

echo
printf '%-20s %7s %12s %7s %9s %7s %9s  %s\n' target time executions cov features corpus findings result
for r in "${rows[@]}"; do echo "$r"; done
exit "$failed"
