#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A line faster than detection knows: with no argument Quorel refuses it (254) and names the
# speed; started as `quorel x` it carries out a transfer over the line at the line's own speed,
# which the drivers leave as it is (speed 0 on their command line), and the call is not hung up.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup i 'C:\UP' 'C:\DL'
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DL"
head -c 100000 /dev/urandom >"$E2E_DIR/peer/offered.bin"
LINE="$E2E_DIR/line/com1"
stty 115200 <"$LINE"
env_args=(-e "QUOREL_COM1=$LINE" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$E2E_DIR/line/none"
    -e "QUOREL_LOCK_DIR=$E2E_DIR")

e2e_start "${env_args[@]}" --
e2e_expect_status 254
grep -q "at 115200 bps, .*'quorel x' uses the line at its own speed" "$(e2e_run_dir)/stderr" ||
    e2e_fail "standard error does not name the speed and the way round: $(cat "$(e2e_run_dir)/stderr")"
e2e_pass "without x the line's own speed is refused and named"

e2e_start "${env_args[@]}" -- x
e2e_wait_for "Shell to system"
e2e_keys d
e2e_wait_for "Select Protocol"
e2e_keys a
e2e_wait_for "Command line: DSZ port 1 speed 0 rz C:\\DL"
expect_offered_download 100000
[ "$(stty speed <"$LINE")" = 115200 ] || e2e_fail "the line's speed is $(stty speed <"$LINE") after the run, expected 115200"
e2e_pass "with x the transfer runs at the line's own speed"
e2e_done 2
