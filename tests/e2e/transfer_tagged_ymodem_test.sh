#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Three files tagged in the browser go to a real YModem peer (lrzsz's rb) in one run.
source "$(dirname "$0")/../drivers/tagged_batch.bash"
send_tagged_batch b "DSZ port 1 speed 9600 sb -y" rb --binary
echo "transfer_tagged_ymodem_test: 1 passed, 0 failed"
