#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a driver leaves for Transfer Complete (its DSZLOG, its note) reaches the terminal
# harmless: a file name or a message carrying escape sequences can neither retitle the pane,
# clear it nor add a line, and the screen ends with "Press any key" below the results.
source "$(dirname "$0")/lib.sh"

e2e_setup
c="$E2E_DIR/c"
mkdir -p "$c/DL"
e2e_write_config i 'C:\UP' 'C:\DL'
# The name as the drivers write it (%XX) and, for an older driver, raw; the note raw.
cat >"$c/dsz" <<'DRIVER'
#!/bin/sh
printf 'R 10 9600 bps 5 cps 0 errors 0 1024 C:\\DL\\A%%1B]2;pwned%%07%%0AZ 1 1 bps 1 cps 0 errors FORGED.ZIP\n' >>"$DSZLOG"
printf 'R 20 9600 bps 5 cps 0 errors 0 1024 C:\\DL\\B\033[2J\033]2;pwned\007.ZIP\n' >>"$DSZLOG"
printf 'first\n\033]2;pwned\007\033[2Jcannot open the line\r\n\n' >"$QUOREL_NOTE"
exit 3
DRIVER
chmod +x "$c/dsz"

e2e_start -- x
e2e_wait_for "Shell to system"
title_before=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_title}')
e2e_keys d
e2e_wait_for "Select Protocol"
e2e_keys a
e2e_wait_for "Press any key" 20

e2e_expect_row 10 "$(printf '%30s' '')Transfer Complete"
e2e_expect_row 12 "$(printf '%25s' '')Driver DSZ ended with status 3"
e2e_expect_row 13 "$(printf '%20s' '')DSZ: ?]2;pwned??[2Jcannot open the line"
e2e_expect_row 14 "$(printf '%10s' '')A?]2;pwned??Z 1 1 bps 1            10 bytes       5 cps  received"
e2e_expect_row 15 "$(printf '%10s' '')B?[2J?]2;pwned?.ZIP                20 bytes       5 cps  received"
e2e_expect_row 16 ""
e2e_expect_row 17 "$(printf '%33s' '')Press any key"
title_after=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_title}')
[ "$title_after" = "$title_before" ] || e2e_fail "the pane's title became \"$title_after\""
e2e_screen_has "FORGED.ZIP " && e2e_fail "a name added a result line"

e2e_keys x
e2e_expect_status 0
e2e_pass "names and messages of a driver shown harmless on Transfer Complete"
e2e_done 1
