# SPDX-License-Identifier: MIT
"""Runs a program in a real pseudo-terminal of 80 x 25 and talks to it as a user would."""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

import vt


class PtySession:
    def __init__(self, argv, cwd=None, env=None, rows=25, cols=80):
        self.started = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                if cwd:
                    os.chdir(cwd)
                os.execve(argv[0], argv, env or os.environ)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.output = bytearray()
        self.screen = vt.Screen(rows, cols)
        self.status = None

    def pump(self, timeout):
        """Reads what arrives within `timeout` seconds; returns the bytes read."""
        got = bytearray()
        end = time.perf_counter() + timeout
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                break
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
        self.output += got
        self.screen.feed(bytes(got))
        return bytes(got)

    def wait_for_text(self, text, timeout=10.0):
        """Waits until `text` shows somewhere on the emulated screen; the time it took."""
        start = time.perf_counter()
        while time.perf_counter() - start < timeout:
            if self.screen_has(text):
                return time.perf_counter() - start
            self.pump(0.005)
        raise TimeoutError(f"{text!r} did not appear; screen:\n" + self.screen_text())

    def quiet(self, settle=0.15, timeout=5.0):
        """Reads until nothing arrives for `settle` seconds; the bytes read."""
        got = bytearray()
        start = time.perf_counter()
        while time.perf_counter() - start < timeout:
            chunk = self.pump(settle)
            if not chunk:
                break
            got += chunk
        return bytes(got)

    def screen_has(self, text):
        return any(text in "".join(c[0] for c in row) for row in self.screen.cells)

    def screen_text(self):
        return "\n".join("".join(c[0] for c in row) for row in self.screen.cells)

    def send(self, data):
        os.write(self.fd, data)

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks

    def wait_exit(self, timeout=10.0):
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            self.pump(0.005)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                return time.perf_counter()
        raise TimeoutError("the program did not end")

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.fd)
