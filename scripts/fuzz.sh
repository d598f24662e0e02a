#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for FUZZ_SECONDS (default 20) from its committed corpus in fuzz/corpus/<target>.
# The committed corpus is only read: new inputs go to a temporary directory. Any crash, hang,
# leak or sanitizer report fails the run, and the input that caused it is kept in
# FUZZ_ARTIFACTS (default build-fuzz/artifacts). Each target's runs and coverage are printed.
#
#   scripts/fuzz.sh [TARGET...]
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${FUZZ_BUILD:-$source_dir/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
artifacts="${FUZZ_ARTIFACTS:-$build_dir/artifacts}"
jobs="${JOBS:-$(nproc)}"
targets=(fuzz_config fuzz_key_decoder fuzz_dos_path fuzz_dos_names fuzz_dos_command fuzz_size_units fuzz_transfer_log fuzz_safe_text)
[ $# -gt 0 ] && targets=("$@")

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DQUOREL_FUZZ=ON -DQUOREL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorel-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"

failed=()
for target in "${targets[@]}"; do
    corpus="$source_dir/fuzz/corpus/$target"
    [ -d "$corpus" ] || { echo "fuzz: no corpus for $target in $corpus" >&2; exit 1; }
    mkdir -p "$scratch/$target"
    echo "fuzz: $target for ${seconds}s"
    # The first corpus directory receives new inputs: the temporary one, never the committed one.
    if ! (cd "$scratch" && "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -max_len=1024 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
            "$scratch/$target" "$corpus" >"$scratch/$target.log" 2>&1); then
        echo "fuzz: $target FAILED" >&2
        grep -E '^\*\*\* [^ N]|ERROR|SUMMARY|runtime error|Test unit written' "$scratch/$target.log" | head -20 >&2 || true
        failed+=("$target")
    fi
    # The fuzzer's last status line ("#RUNS ... cov: EDGES ft: FEATURES corp: ...") and its count.
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log" | tail -1)"
    coverage="$(grep -E '^#[0-9]+' "$scratch/$target.log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -1)"
    echo "fuzz: $target: ${runs:-?} inputs run, ${coverage:-no coverage reported}"
done

passed=$((${#targets[@]} - ${#failed[@]}))
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (inputs in $artifacts)" >&2
    echo "fuzz: $passed passed, ${#failed[@]} failed"
    exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran ${seconds}s each without a fault"
echo "fuzz: $passed passed, 0 failed"
