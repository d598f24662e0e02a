#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# DSZ on a pseudo-terminal line: lrzsz flushes its input after each acknowledgement and both
# queues as it ends. On a pseudo-terminal such a flush throws away a block the other side has
# already sent and the tool's own last acknowledgement before the other side has read it (a
# YModem sender then waits for it for ten minutes). A stand-in lrzsz that flushes as lrzsz does
# must still read the block waiting on the line, and its last bytes must still reach the other
# end, which reads nothing until the tool has ended.
set -euo pipefail
: "${QUOREL_BUILD:?QUOREL_BUILD must name the build directory}"
source_dir=$(readlink -f -- "$(dirname -- "$0")/../..")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorel-ptyline.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
mkdir -p "$scratch/c" "$scratch/bin"
printf 'x\n' >"$scratch/c/F.TXT"
"$source_dir/scripts/quorel-drivers" "$scratch/c" >/dev/null

cat >"$scratch/bin/sz" <<'TOOL'
#!/usr/bin/env python3
import os, select, termios
def flush(queues):
    try:
        termios.tcflush(0, queues)
    except termios.error:
        pass  # not a terminal: nothing to flush
flush(termios.TCIFLUSH)  # as lrzsz does after an acknowledgement
ready, _, _ = select.select([0], [], [], 5)
with open(os.environ["FAKE_RECORD"], "wb") as record:
    record.write(os.read(0, 100) if ready else b"")
os.write(1, b"last-ack")
flush(termios.TCIOFLUSH)  # as lrzsz does as it ends
TOOL
chmod +x "$scratch/bin/sz"

SCRATCH=$scratch QUOREL_BUILD=$QUOREL_BUILD python3 - <<'HARNESS'
import os, pty, subprocess, sys, termios, tty
scratch = os.environ["SCRATCH"]
master, slave = pty.openpty()
tty.setraw(slave)
os.write(master, b"block")  # sent by the other side before the tool looks
env = dict(os.environ, QUOREL_COM1=os.ttyname(slave), QUOREL_DRIVES="C=" + scratch + "/c",
           FAKE_RECORD=scratch + "/record", PATH=scratch + "/bin:" + os.environ["PATH"])
env.pop("DSZLOG", None)
status = subprocess.run([scratch + "/c/DSZ", "port", "1", "speed", "9600", "sz", "C:\\F.TXT"],
                        cwd=scratch + "/c", env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
os.set_blocking(master, False)
try:
    tail = os.read(master, 100)
except BlockingIOError:
    tail = b""
received = open(scratch + "/record", "rb").read()
failures = []
if status != 0:
    failures.append(f"DSZ ended with {status}")
if received != b"block":
    failures.append(f"the tool read {received!r} of the block waiting on the line")
if tail != b"last-ack":
    failures.append(f"the other end got {tail!r} of the tool's last bytes")
for f in failures:
    print("FAIL (driver_pty_line_test): " + f, file=sys.stderr)
checks = 3  # the status, the block read, the last bytes
print(f"driver_pty_line_test: {checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
HARNESS
