#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `make test`: every step in order, each test run once (no rerun of a failed one). One line per
# step and per failing test, then the totals and the time; everything the steps print goes to
# the log named at the end (TEST_LOG, default build-test/make-test.log).
#
#   JOBS=N E2E_JOBS=N scripts/test.sh
set -uo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
cd "$source_dir" || exit 1
jobs="${JOBS:-$(nproc)}"
e2e_jobs="${E2E_JOBS:-4}"
log="${TEST_LOG:-$source_dir/build-test/make-test.log}"
mkdir -p "$(dirname "$log")"
: >"$log"

started=$SECONDS
passed=0
failed=0
skipped=0
failed_steps=()

# Prints "NAME ..... WHAT (N s)" padded to one width.
say() {
    local name="$1" what="$2" took="$3"
    printf '%-26s %s (%d s)\n' "$name" "$what" "$took"
}

closing() {
    local took=$((SECONDS - started))
    if [ ${#failed_steps[@]} -eq 0 ]; then
        echo "make test: passed in $took s; full logs in $log"
    else
        echo "make test: FAILED (${failed_steps[*]}) after $took s; full logs in $log"
    fi
    echo "$passed passed, $failed failed, $skipped skipped"
}

# Runs a step whose output goes to the log only; a failed build ends the run.
run_step() {
    local name="$1" fatal="$2"
    shift 2
    local begun=$SECONDS
    echo "===== $name: $*" >>"$log"
    if "$@" >>"$log" 2>&1; then
        say "$name" ok $((SECONDS - begun))
        return 0
    fi
    say "$name" FAILED $((SECONDS - begun))
    failed_steps+=("$name")
    if [ "$fatal" = fatal ]; then
        # The first errors, so that a broken build is seen without opening the log.
        grep -E '(error|Error|ERROR)[: ]' "$log" | head -10 | sed 's/^/    /'
        failed=$((failed + 1))
        closing
        exit 1
    fi
    return 1
}

# Runs ctest with ARGS in build-test/; counts its tests and names each that failed.
run_ctest() {
    local name="$1"
    shift
    local begun=$SECONDS out
    out="$(mktemp "${TMPDIR:-/tmp}/quorel-ctest.XXXXXX")"
    echo "===== $name: ctest $*" >>"$log"
    (cd build-test && ctest --output-on-failure "$@") >"$out" 2>&1
    local status=$?
    cat "$out" >>"$log"
    local total bad skip
    total="$(sed -nE 's/.*tests passed, [0-9]+ tests? failed out of ([0-9]+)$/\1/p' "$out" | tail -1)"
    bad="$(sed -nE 's/.*tests passed, ([0-9]+) tests? failed out of [0-9]+$/\1/p' "$out" | tail -1)"
    skip="$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$out")"
    if [ -z "$total" ]; then
        # ctest ended before its summary (no tests found, or it was killed).
        say "$name" "FAILED: ctest gave no summary" $((SECONDS - begun))
        failed=$((failed + 1))
        failed_steps+=("$name")
        rm -f "$out"
        return 1
    fi
    passed=$((passed + total - bad - skip))
    failed=$((failed + bad))
    skipped=$((skipped + skip))
    if [ "$status" -eq 0 ] && [ "$bad" -eq 0 ]; then
        say "$name" "ok: $((total - skip)) passed, $skip skipped" $((SECONDS - begun))
    else
        say "$name" "FAILED: $bad of $total" $((SECONDS - begun))
        failed_steps+=("$name")
        sed -n '/^The following tests FAILED:/,$p' "$out" | sed -nE 's/^[[:space:]]*[0-9]+ - (.*)$/    failed: \1/p'
    fi
    rm -f "$out"
}

run_fuzz() {
    local begun=$SECONDS out
    out="$(mktemp "${TMPDIR:-/tmp}/quorel-fuzz.XXXXXX")"
    echo "===== fuzz: scripts/fuzz.sh" >>"$log"
    JOBS="$jobs" scripts/fuzz.sh >"$out" 2>&1
    local status=$?
    cat "$out" >>"$log"
    local line good bad
    line="$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed$' "$out" | tail -1)"
    good="$(sed -nE 's/^fuzz: ([0-9]+) passed.*/\1/p' <<<"$line")"
    bad="$(sed -nE 's/.* ([0-9]+) failed$/\1/p' <<<"$line")"
    if [ "$status" -eq 0 ] && [ -n "$good" ]; then
        passed=$((passed + good))
        say "fuzz targets" "ok: $good ran ${FUZZ_SECONDS:-20} s each" $((SECONDS - begun))
    else
        # A build that failed before any target ran counts as one failure.
        [ -n "$bad" ] && [ "$bad" -gt 0 ] || bad=1
        passed=$((passed + ${good:-0}))
        failed=$((failed + bad))
        say "fuzz targets" "FAILED" $((SECONDS - begun))
        failed_steps+=("fuzz targets")
        grep -E '^fuzz: .*FAILED' "$out" | sed -E 's/^fuzz: (.*) FAILED$/    failed: \1/'
    fi
    rm -f "$out"
}

run_step "packages" fatal scripts/install-deps.sh test
run_step "release build" fatal sh -c "cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUOREL_TESTS=OFF \
    -DQUOREL_WERROR=ON && cmake --build build-release -j $jobs"
run_step "test build" fatal sh -c "cmake -S . -B build-test -DQUOREL_SANITIZE=ON -DQUOREL_TESTS=ON && \
    cmake --build build-test -j $jobs"
run_ctest "unit tests" -j "$jobs" -LE e2e
run_ctest "end-to-end tests" -j "$e2e_jobs" -L e2e
run_fuzz

closing
[ ${#failed_steps[@]} -eq 0 ]
