# SPDX-License-Identifier: MIT
# Small assertions for the driver tests: each check counts as passed or failed, a failure says
# what was expected and what came, and checks_finish prints the count and gives the status.

checks_passed=0
checks_failed=0

check_pass() { checks_passed=$((checks_passed + 1)); }

check_fail() {
    checks_failed=$((checks_failed + 1))
    printf 'FAIL: %s\n' "$*" >&2
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
    if [ "$2" = "$3" ]; then
        check_pass
    else
        check_fail "$1: expected [$2], got [$3]"
    fi
}

# expect_same_file WHAT EXPECTED_FILE ACTUAL_FILE: byte for byte.
expect_same_file() {
    if [ -f "$3" ] && cmp -s -- "$2" "$3"; then
        check_pass
    else
        check_fail "$1: $3 is missing or differs from $2"
    fi
}

expect_missing() {
    if [ -e "$2" ]; then
        check_fail "$1: $2 exists"
    else
        check_pass
    fi
}

# log_name NAME: the name as a log line holds it, every control character, blank, DEL and "%"
# written %XX.
log_name() {
    local LC_ALL=C name=$1 out="" c i
    for ((i = 0; i < ${#name}; i++)); do
        c=${name:i:1}
        case $c in
            [[:cntrl:]] | ' ' | %) printf -v c '%%%02X' "'$c" ;;
        esac
        out+=$c
    done
    printf '%s' "$out"
}

# expect_log_line WHAT LOG LETTER BYTES BPS NAME: the DSZ log holds exactly this line but for
# the rate (cps), which depends on the time taken. Errors are 0 for a good file, 1 for E.
expect_log_line() {
    local what=$1 log=$2 letter=$3 bytes=$4 bps=$5 name=$6 errors=0 line wanted
    [ "$letter" = E ] && errors=1
    wanted=$(printf '%s %6d %5d bps CPS cps %3d errors %5d %4d %s' "$letter" "$bytes" "$bps" "$errors" 0 1024 "$(log_name "$name")")
    while IFS= read -r line; do
        if [ "$(sed -E 's/ bps +[0-9]+ cps / bps CPS cps /' <<<"$line")" = "$wanted" ]; then
            check_pass
            return
        fi
    done <"$log"
    check_fail "$what: no log line [$wanted] in: $(cat "$log" 2>/dev/null)"
}

checks_finish() {
    echo "$(basename "${0%.sh}"): $checks_passed passed, $checks_failed failed"
    [ "$checks_failed" -eq 0 ]
}
