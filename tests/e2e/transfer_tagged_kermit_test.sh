#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Three files tagged in the browser go to a real Kermit peer (C-Kermit) in one run.
source "$(dirname "$0")/../drivers/tagged_batch.bash"
send_tagged_batch c "PCKERMIT -s" kermit -Y -B -q -l 3 -b 9600 -i -r
e2e_pass "three tagged files sent in one run, the untagged one not"
e2e_done 1
