#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Sends SIGNAL to each PID that is still a running child of PARENT, through a pidfd: once the
descriptor is open it names that process even if it ends and is reaped meanwhile, so the
signal can never reach another program given the same number.

  signal_child.py SIGNAL PARENT PID...     (SIGNAL as TERM, KILL, INT)
"""
import os
import signal
import sys


def running_child_of(pid, parent):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return False
    return fields[0] != "Z" and int(fields[1]) == parent


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    number = getattr(signal, "SIG" + sys.argv[1])
    parent = int(sys.argv[2])
    for pid in (int(p) for p in sys.argv[3:]):
        if pid == os.getpid():
            continue  # the number this helper was given: the process asked for is gone
        if not hasattr(os, "pidfd_open"):  # an old Python: looked at, then signalled by number
            if running_child_of(pid, parent):
                try:
                    os.kill(pid, number)
                except OSError:
                    pass
            continue
        try:
            fd = os.pidfd_open(pid)
        except OSError:
            continue
        try:
            # Looked at after the open: the descriptor and /proc now speak of the same process.
            if running_child_of(pid, parent):
                signal.pidfd_send_signal(fd, number)
        except OSError:
            pass  # ended meanwhile
        finally:
            os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
