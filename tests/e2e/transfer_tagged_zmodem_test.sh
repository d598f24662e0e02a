#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Three files tagged in the browser go to a real ZModem peer (lrzsz's rz) in one run.
source "$(dirname "$0")/../drivers/tagged_batch.bash"
send_tagged_batch a "DSZ port 1 speed 9600 sz" rz --binary
e2e_pass "three tagged files sent in one run, the untagged one not"
e2e_done 1
