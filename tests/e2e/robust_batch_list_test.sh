#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The list of files tagged together is private to its run and never outlives it: while the
# driver runs, the list and the identities stand in a directory of the run under Quorel's
# TMPDIR (the directory mode 700, the files mode 600); when SIGTERM or SIGHUP ends Quorel
# mid-run, or the driver ends by itself, nothing of them is left. The tagged lines show their
# mark, an asterisk outside UTF-8.
source "$(dirname "$0")/lib.sh"

e2e_setup
WORK="$E2E_DIR/c"
RUN_TMP="$E2E_DIR/tmp"
mkdir -p "$WORK/UP" "$WORK/DOWN" "$RUN_TMP"
echo one >"$WORK/UP/ONE.TXT"
echo two >"$WORK/UP/TWO.TXT"
cat >"$WORK/DSZ" <<DRIVER
#!/usr/bin/env bash
stat -c '%a %n' "\$(dirname "\$QUOREL_FILE_LIST")" "\$QUOREL_FILE_LIST" "\$QUOREL_FILE_IDS" >$(printf %q "$E2E_DIR/modes")
printf 'Q phase=silent silent=1\n' >&"\$QUOREL_PROGRESS"
while [ ! -e $(printf %q "$E2E_DIR/driver.quit") ]; do sleep 0.1; done
DRIVER
chmod +x "$WORK/DSZ"

expect_nothing_left() { # WHAT
    local left
    left="$(find "$RUN_TMP" -mindepth 1)"
    [ -z "$left" ] || e2e_fail "after $1 these are left: $left"
}

start_batch() { # [MORE e2e_start OPTIONS]
    rm -f "$E2E_DIR/driver.quit" "$E2E_DIR/modes"
    e2e_write_config i 'C:\UP' 'C:\DOWN'
    e2e_start -e "TMPDIR=$RUN_TMP" "$@" -- x
    e2e_wait_for "Shell to system"
    e2e_open_browser
    e2e_keys Down Down Enter # the root, DOWN, UP
    e2e_wait_for "TWO.TXT"
    e2e_keys IC IC
    e2e_wait_for "2 tagged, 8 bytes"
    local row marks="" LC_ALL=C.UTF-8 text
    for row in 4 5; do
        text=$(e2e_row "$row")
        marks+=${text:29:1}
    done
    [ "$marks" = "$tag_mark$tag_mark" ] || e2e_fail "the tagged lines' marks are \"$marks\", not $tag_mark"
    e2e_keys Enter
    e2e_wait_for "$E2E_DRIVER_RUNNING"
    local modes
    modes="$(cut -d' ' -f1 "$E2E_DIR/modes" | tr '\n' ' ')"
    [ "$modes" = "700 600 600 " ] || e2e_fail "the run's directory and its two files have modes $modes"
    grep -q "^700 $RUN_TMP/quorel-run\." "$E2E_DIR/modes" || e2e_fail "the list is not in the run's directory: $(cat "$E2E_DIR/modes")"
    [ -n "$(find "$RUN_TMP" -name PICKED.LST)" ] || e2e_fail "no list while the driver runs"
}

tag_mark="♦"
for signal in TERM HUP; do
    start_batch
    kill "-$signal" "$(e2e_pid)"
    status="$(e2e_wait_exit 10)"
    [ "$status" = $((128 + $(kill -l "$signal"))) ] || e2e_fail "$signal: exit status $status"
    expect_nothing_left "SIG$signal to Quorel"
    e2e_expect_terminal_given_back
    e2e_pass "SIG$signal to Quorel leaves no list behind"
done

# Outside UTF-8 the mark is an asterisk.
tag_mark="*"
start_batch -e LANG=C
touch "$E2E_DIR/driver.quit"
e2e_wait_for "Transfer Complete"
e2e_keys Space
e2e_expect_status 0
expect_nothing_left "the driver's end"
e2e_pass "the list goes with the run"
e2e_done 3
