#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --help, -h and --version answer on standard output and end with 0 before anything else
# happens: with no terminal at all (a new session, standard input /dev/null) they still work,
# in a terminal the screen and the terminal settings are left alone, and no file appears in
# the working directory or the home directory. Every other argument keeps its usual meaning.
source "$(dirname "$0")/lib.sh"

e2e_setup

# Runs Quorel with ARGS in a fresh empty directory, with no controlling terminal and HOME
# inside it; leaves standard output, standard error and the status in $E2E_DIR/bare/.
run_bare() {
    local bare="$E2E_DIR/bare"
    rm -rf "$bare"
    mkdir -p "$bare/work/home"
    local status=0
    (cd "$bare/work" && HOME="$bare/work/home" QUOREL_DRIVES="C=$bare/work" \
        exec setsid -w "$QUOREL_BIN" "$@" </dev/null >"$bare/out" 2>"$bare/err") || status=$?
    echo "$status" >"$bare/status"
}

bare_status() { cat "$E2E_DIR/bare/status"; }

# The working directory (and the home directory in it) is as empty as it was made.
expect_no_file_written() {
    local left
    left="$(cd "$E2E_DIR/bare/work" && find . -mindepth 1 ! -path ./home)"
    [ -z "$left" ] || e2e_fail "quorel $* left files behind: $left"
}

expect_usage() {
    local out="$1" what="$2" line
    for line in "usage: quorel" "quorel d" "quorel x" "--version" \
        QUOREL_DRIVES QUOREL_COM1 QUOREL_COM2 QUOREL_COM1_CARRIER DSZLOG COMSPEC NO_COLOR \
        "Keys:" "Enter" "Esc" "man quorel"; do
        grep -qF -- "$line" "$out" || e2e_fail "$what: the usage does not mention \"$line\""
    done
    if grep -q $'\033' "$out"; then e2e_fail "$what: the usage holds terminal control sequences"; fi
    local wide
    wide="$(awk 'length($0) > 80' "$out")"
    [ -z "$wide" ] || e2e_fail "$what: usage lines wider than 80 columns: $wide"
}

# The answers, with no terminal.
for args in "--help" "-h" "--version"; do
    run_bare $args
    [ "$(bare_status)" = 0 ] || e2e_fail "quorel $args ended with $(bare_status): $(cat "$E2E_DIR/bare/err")"
    [ ! -s "$E2E_DIR/bare/err" ] || e2e_fail "quorel $args wrote on standard error: $(cat "$E2E_DIR/bare/err")"
    expect_no_file_written "$args"
    case $args in
    --version) [ "$(cat "$E2E_DIR/bare/out")" = "quorel 5.0" ] ||
        e2e_fail "quorel --version printed \"$(cat "$E2E_DIR/bare/out")\"" ;;
    *) expect_usage "$E2E_DIR/bare/out" "quorel $args" ;;
    esac
done
run_bare --help
cp "$E2E_DIR/bare/out" "$E2E_DIR/help.out"
run_bare -h
cmp -s "$E2E_DIR/help.out" "$E2E_DIR/bare/out" || e2e_fail "quorel -h and quorel --help print different texts"

# An answer that cannot be written is a failure, not a silent 0.
status=0
(cd "$E2E_DIR" && setsid -w "$QUOREL_BIN" --help </dev/null >/dev/full 2>/dev/null) || status=$?
[ "$status" != 0 ] || e2e_fail "quorel --help >/dev/full ended with 0"

# Anything else is an argument of the usual kind (or two of them): the program starts, finds
# no terminal here, and says so instead of answering.
for args in "--help extra" "--version --help" "-h -h" "--HELP" "-help" "--versions" "-H" "-v" "help"; do
    run_bare $args
    [ "$(bare_status)" != 0 ] || e2e_fail "quorel $args answered as an option"
    if grep -qF -e "usage: quorel" -e "quorel 5.0" "$E2E_DIR/bare/out"; then
        e2e_fail "quorel $args printed the usage or the version"
    fi
    grep -q "^quorel: " "$E2E_DIR/bare/err" || e2e_fail "quorel $args did not try the terminal: $(cat "$E2E_DIR/bare/err")"
done

# In a real terminal: the answer is the only thing on the screen, the terminal settings are
# as before, and the working directory stays empty.
for args in "--help" "--version"; do
    e2e_start -- $args
    e2e_expect_status 0
    e2e_expect_terminal_restored
    e2e_expect_quiet_stderr
    case $args in
    --help) e2e_expect_row 0 "usage: quorel [ARGUMENT]" ;;
    --version) e2e_expect_row 0 "quorel 5.0"; e2e_expect_row 1 "" ;;
    esac
    if e2e_screen_has "Quorel v5.0"; then e2e_fail "quorel $args drew the banner screen"; fi
    [ -z "$(ls -A "$E2E_DIR/c")" ] || e2e_fail "quorel $args wrote into its working directory: $(ls -A "$E2E_DIR/c")"
done

echo "PASS: $E2E_TEST_NAME"
