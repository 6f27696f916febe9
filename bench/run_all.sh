#!/usr/bin/env bash
# Runs every benchmark of build-bench (or the build folder given) and
# reports: a table of each figure with its goal and whether it is met,
# BENCHMARKS.md and BENCHMARKS_decode.svg at the repository root. The
# broker's figures come from jex_broker_bench against the jexbroker of the
# same build folder (configured with -DJEXBROKER_BENCH=ON).
#
#   bench/run_all.sh [BUILD_DIR]
#
# Each figure is a ratio of two timings taken in the same run (medians of
# BENCH_REPETITIONS repetitions, default 5), so it holds on a noisy machine.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-${BENCH_BUILD_DIR:-$ROOT/build-bench}}" && pwd)"
BENCH="$BUILD/bench/jex_bench"
OUT="$BUILD/bench-results"
REPETITIONS="${BENCH_REPETITIONS:-5}"
mkdir -p "$OUT"

"$BENCH" --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
  --benchmark_out="$OUT/timings.json" --benchmark_out_format=json --benchmark_min_time=0.5

# Peak memory of decoding one list reply, each in a fresh process.
: >"$OUT/memory.txt"
for kind in $(sed -n 's/^ *{"\([A-Za-z]*\)", listReply<.*/\1/p' "$ROOT/bench/ListReplies.cpp"); do
  for n in 1000 10000 100000; do
    "$BENCH" --write-list-reply "$kind" "$n" "$OUT/reply.xml"
    echo "kind=$kind $("$BENCH" --peak-memory "$kind" "$OUT/reply.xml")" >>"$OUT/memory.txt"
  done
done
rm -f "$OUT/reply.xml"

# The broker's figures, when jexbroker was built with its benchmark endpoint.
rm -f "$OUT/broker.txt"
if [ -x "$BUILD/bench/jex_broker_bench" ] && [ -x "$BUILD/broker/jexbroker" ]; then
  "$BUILD/bench/jex_broker_bench" "$BUILD/broker/jexbroker" "$OUT/broker" "$OUT/broker.txt"
else
  echo "bench: no jex_broker_bench or jexbroker in $BUILD; the broker's figures are left out"
fi

python3 "$ROOT/bench/report.py" "$OUT/timings.json" "$OUT/memory.txt" "$ROOT/BENCHMARKS.md" "$OUT/decode.dat" \
  "$OUT/broker.txt"
gnuplot -e "datafile='$OUT/decode.dat'; outfile='$ROOT/BENCHMARKS_decode.svg'" "$ROOT/bench/decode_plot.gp"
echo "bench: wrote BENCHMARKS.md and BENCHMARKS_decode.svg"
