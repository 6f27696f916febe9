#!/usr/bin/env bash
# Runs every benchmark of build-bench (or the build folder given) and
# reports: a table of each figure with its goal and whether it is met (with
# a reason from a profile for each missed one), BENCHMARKS.md and
# BENCHMARKS_decode.svg at the repository root. The library's figures and
# the gSOAP peer's come from jex_bench, the broker's from jex_broker_bench
# against the jexbroker of the same build folder (configured with
# -DJEXBROKER_BENCH=ON).
#
#   bench/run_all.sh [BUILD_DIR]
#
# Each figure is a ratio of two timings taken in the same run (medians of
# BENCH_REPETITIONS repetitions, default 5, interleaved in random order), so
# it holds on a noisy machine. BENCH_PROFILE=0 leaves out the profiles of
# the missed goals. Long phases print a line at least every 10 s.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-${BENCH_BUILD_DIR:-$ROOT/build-bench}}" && pwd)"
BENCH="$BUILD/bench/jex_bench"
OUT="$BUILD/bench-results"
REPETITIONS="${BENCH_REPETITIONS:-5}"
mkdir -p "$OUT"
START=$SECONDS

# Runs a command and, while it runs, prints a line every 10 s (on stderr).
with_progress() { # label command...
  local label="$1"
  shift
  local since=$SECONDS
  (
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    while :; do
      sleep 10 &
      nap=$!
      wait "$nap"
      echo "bench: $label, $((SECONDS - since)) s so far" >&2
    done
  ) &
  local ticker=$!
  local rc=0
  "$@" || rc=$?
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  return "$rc"
}

if "$BENCH" --list-kinds | grep -q '^gsoap:'; then
  echo "bench: the library and the gSOAP peer, $REPETITIONS repetitions each"
else
  echo "bench: the library (the gSOAP peer is not built: no soapcpp2 or libgsoap++), $REPETITIONS repetitions each"
fi
with_progress "timings" "$BENCH" --benchmark_repetitions="$REPETITIONS" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.3 \
  --benchmark_out="$OUT/timings.json" --benchmark_out_format=json

# Peak memory of decoding one list reply, each in a fresh process.
: >"$OUT/memory.txt"
for kind in $("$BENCH" --list-kinds); do
  for n in 1000 10000 100000; do
    with_progress "writing a $kind reply of $n entries" "$BENCH" --write-list-reply "$kind" "$n" "$OUT/reply.xml"
    line="$(with_progress "peak memory, $kind, $n entries" "$BENCH" --peak-memory "$kind" "$OUT/reply.xml")"
    echo "kind=$kind n=$n $line" >>"$OUT/memory.txt"
    echo "bench: peak memory, $kind, $n entries: $line"
  done
done
rm -f "$OUT/reply.xml"

# The broker's figures, when jexbroker was built with its benchmark endpoint.
rm -f "$OUT/broker.txt"
if [ -x "$BUILD/bench/jex_broker_bench" ] && [ -x "$BUILD/broker/jexbroker" ]; then
  with_progress "broker" "$BUILD/bench/jex_broker_bench" "$BUILD/broker/jexbroker" "$OUT/broker" "$OUT/broker.txt"
else
  echo "bench: no jex_broker_bench or jexbroker in $BUILD; the broker's figures are left out"
fi

profile=(--bench "$BENCH" --profile-dir "$OUT")
[ "${BENCH_PROFILE:-1}" = 0 ] && profile=()
with_progress "report" python3 "$ROOT/bench/report.py" "$OUT/timings.json" "$OUT/memory.txt" "$ROOT/BENCHMARKS.md" \
  "$OUT/decode.dat" "$OUT/broker.txt" "${profile[@]}"
gnuplot -e "datafile='$OUT/decode.dat'; outfile='$ROOT/BENCHMARKS_decode.svg'" "$ROOT/bench/decode_plot.gp"
echo "bench: wrote BENCHMARKS.md and BENCHMARKS_decode.svg in $((SECONDS - START)) s"
