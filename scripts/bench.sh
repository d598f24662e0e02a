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
if [ -x build-bench/bench/quorel-micro ]; then
  echo "== micro-benchmarks (Google Benchmark) =="
  build-bench/bench/quorel-micro --benchmark_min_time=0.2 || true
  echo
fi
echo "== side by side =="
# A missed goal fails `make bench` once the reliability figures are printed too.
status=0
python3 bench/run.py --build build-bench --data "$data" --runs "${QUOREL_BENCH_RUNS:-5}" "$@" || status=$?
echo
echo "== transfer reliability on the demo line =="
bench/reliability.sh build-bench "${QUOREL_RELIABILITY_RUNS:-50}" "${QUOREL_RELIABILITY_BUSY_RUNS:-20}"
exit "$status"
