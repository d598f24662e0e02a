#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The long fuzz run of the benchmarks: every fuzz target for FUZZ_SECONDS (default 600, ten
# minutes) through scripts/fuzz.sh, which prints each target's inputs run and coverage and
# fails on any fault. A quick look: FUZZ_SECONDS=30 scripts/fuzz-long.sh [TARGET...]
set -euo pipefail
FUZZ_SECONDS="${FUZZ_SECONDS:-600}" exec "$(dirname "$0")/fuzz.sh" "$@"
