#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a test program under strace and fails when a process id that was reaped is signalled
afterwards (a group by its number, or the process with a real signal) before that number
was seen given to a new process: once reaped, the number may already be another program's,
a tmux server's, a shell's, which the signal would reach.

  no_signal_after_reaping.py PROGRAM [ARGUMENT]...
"""
import re
import subprocess
import sys
import tempfile

CALLS = "kill,wait4,waitid,clone,clone3,fork,vfork"
LINE = re.compile(r"^(\d+)\s+(.*)$")
RESUMED = re.compile(r"^<\.\.\. (\w+) resumed>(.*)$")
CALL = re.compile(r"^(\w+)\((.*)$")
RESULT = re.compile(r"\)\s+=\s+(-?\d+)")


def check(trace_lines):
    pending = {}  # the text so far of each process's unfinished call
    reaped = set()
    faults = []
    for raw in trace_lines:
        match = LINE.match(raw.rstrip("\n"))
        if not match:
            continue
        pid, text = match.groups()
        resumed = RESUMED.match(text)
        if resumed:
            text = pending.pop(pid, resumed.group(1) + "(") + resumed.group(2)
        elif text.endswith("<unfinished ...>"):
            pending[pid] = text[: -len("<unfinished ...>")]
            continue
        call = CALL.match(text)
        result = RESULT.search(text)
        if not call or not result:
            continue
        name, args = call.groups()
        returned = int(result.group(1))
        first = args.split(",")[0].strip()
        if name in ("clone", "clone3", "fork", "vfork") and returned > 0:
            reaped.discard(returned)
        elif name == "wait4" and returned > 0 and "WIFSTOPPED" not in args:
            reaped.add(returned)
        elif name == "waitid" and "WNOWAIT" not in args and "WEXITED" in args:
            got = re.search(r"si_pid=(\d+)", args)
            if got and "CLD_STOPPED" not in args:
                reaped.add(int(got.group(1)))
        elif name == "kill":
            target = int(first)
            signal = args.split(",")[1].strip().rstrip(")").split(")")[0].strip()
            if target < 0 and -target in reaped:
                faults.append(f"{pid}: {text}  (group {-target} signalled after its leader was reaped)")
            elif target > 0 and target in reaped and signal != "0":
                faults.append(f"{pid}: {text}  (process {target} signalled after it was reaped)")
    return faults


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with tempfile.NamedTemporaryFile("r", prefix="quorel-strace-", suffix=".log") as log:
        run = subprocess.run(["strace", "-f", "--seccomp-bpf", "-qq", "-e", "signal=none", "-e", "trace=" + CALLS,
                              "-o", log.name, *sys.argv[1:]])
        if run.returncode != 0:
            print(f"the program under strace failed with status {run.returncode}", file=sys.stderr)
            return 1
        lines = log.readlines()
    faults = check(lines)
    calls = sum(1 for line in lines if " kill(" in line)
    if calls == 0:
        print("the program sent no signal at all: nothing was checked", file=sys.stderr)
        return 1
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{calls} signals sent, {len(faults)} after a reaping")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
