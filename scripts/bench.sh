#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds an optimised Quorel (no sanitizers) and runs the benchmark table.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUOREL_SANITIZE=OFF -DQUOREL_TESTS=OFF -DQUOREL_BENCH=ON >/dev/null
cmake --build build-bench -j "$jobs"
data=${QUOREL_BENCH_DATA:-build-bench/data}
mkdir -p "$data"
# Every part runs; the run fails at the end when any part failed or missed a goal, naming it.
failed=()
if [ -x build-bench/bench/quorel-micro ]; then
  echo "== micro-benchmarks (Google Benchmark) =="
  build-bench/bench/quorel-micro --benchmark_min_time=0.2 || failed+=("the micro-benchmarks did not run through")
  echo
fi
echo "== side by side =="
python3 bench/run.py --build build-bench --data "$data" --runs "${QUOREL_BENCH_RUNS:-5}" "$@" ||
  failed+=("a goal of the side-by-side table (named above)")
echo
echo "== transfer reliability on the demo line =="
bench/reliability.sh build-bench "${QUOREL_RELIABILITY_RUNS:-50}" "${QUOREL_RELIABILITY_BUSY_RUNS:-20}" ||
  failed+=("transfer reliability (named above)")
echo
echo "== fuzz targets, ${QUOREL_BENCH_FUZZ_SECONDS:-600}s each =="
FUZZ_SECONDS="${QUOREL_BENCH_FUZZ_SECONDS:-600}" scripts/fuzz-long.sh ||
  failed+=("a fuzz target (named above)")
if [ ${#failed[@]} -gt 0 ]; then
  printf 'make bench: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "make bench: every goal met"
