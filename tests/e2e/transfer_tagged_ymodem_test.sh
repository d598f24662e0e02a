#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Three files tagged in the browser go to a real YModem peer (lrzsz's rb) in one run.
source "$(dirname "$0")/../drivers/tagged_batch.bash"
send_tagged_batch b "DSZ port 1 speed 9600 sb -y" rb --binary
e2e_pass "three tagged files sent in one run, the untagged one not"
e2e_done 1
