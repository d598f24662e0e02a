#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Copies standard input to standard output at no more than RATE bytes a second, as a slow
serial line carries what a peer sends: slow_line.py RATE."""
import os
import sys
import time

rate = int(sys.argv[1])
chunk = max(1, rate // 20)
start = time.monotonic()
sent = 0
while True:
    data = os.read(0, chunk)
    if not data:
        break
    view = memoryview(data)
    while view:
        view = view[os.write(1, view):]
    sent += len(data)
    ahead = sent / rate - (time.monotonic() - start)
    if ahead > 0:
        time.sleep(ahead)
