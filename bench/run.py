#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Quorel's benchmarks: each figure measured side by side with the tool a user would compare it
to, in one run, on the same generated data. Prints one table and writes bench/results.json.

Usage: bench/run.py --build BUILD_DIR --data DATA_DIR [--runs N] [--only NAME ...]
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import datagen  # noqa: E402
from driver_bench import DriverBench  # noqa: E402
from pty_session import PtySession  # noqa: E402
import vt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def config_bytes(letters, upload, download):
    return b"Quorel protocol configuration file\x1a0500" + f"{letters}\n{upload}\n{download}\n".encode()


def to_upload_prompt(s):
    """From the main menu to the upload's file name prompt, with the first protocol."""
    s.wait_for_text("Shell to system")
    s.send(b"u")
    s.wait_for_text("Select Protocol")
    s.send(b"a")
    s.wait_for_text("Enter filename:")


def timed_runs(fn, runs):
    values = []
    for _ in range(runs):
        values.append(fn())
    return values


def time_command(argv, cwd=None, env=None):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def summary(values):
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": len(values)}


class Bench:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.data = os.path.abspath(args.data)
        self.runs = args.runs
        self.quorel = os.path.join(self.build, "quorel")
        self.scan_tool = os.path.join(self.build, "bench", "quorel-bench-scan")
        self.here = HERE
        self.rows = []
        self.mounted = []
        # Even `quorel x` needs a port that is there: an idle pseudo-terminal stands for COM1.
        self._line_master, self._line_slave = os.openpty()
        self.line = os.ttyname(self._line_slave)
        # Lock files of the benchmarks' own: one another program left in the shared directory
        # for an earlier device of the same number would make the line in use.
        self.locks = os.path.join(self.data, "locks")
        os.makedirs(self.locks, exist_ok=True)

    # --- helpers ------------------------------------------------------------------------------
    def env(self, drives, **extra):
        e = dict(os.environ)
        e.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "QUOREL_DRIVES": drives,
                  "QUOREL_COM1": self.line, "QUOREL_COM2": "", "QUOREL_LOCK_DIR": self.locks})
        e.pop("NO_COLOR", None)
        e.update(extra)
        return e

    def scratch(self, name, letters="i"):
        d = os.path.join(self.data, "scratch", name)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        with open(os.path.join(d, "quorel.cfg"), "wb") as f:
            f.write(config_bytes(letters, "C:", "C:"))
        return d

    def add(self, figure, unit, quorel, peer, goal, lower_is_better=True, goal_kind="ratio", note="",
            met_also=True):
        q = summary(quorel) if quorel else None
        p = summary(peer) if peer else None
        ratio = None
        if q and p and p["median"]:
            ratio = q["median"] / p["median"]
        if goal_kind == "ratio":
            value = ratio
        else:
            value = q["median"] if q else None
        met = None
        if value is not None:
            met = (value <= goal if lower_is_better else value >= goal) and met_also
        self.rows.append({"figure": figure, "unit": unit, "quorel": q, "peer": p, "ratio": ratio,
                          "goal": ("<= " if lower_is_better else ">= ") + f"{goal:g}" +
                          ("" if goal_kind == "ratio" else " " + unit),
                          "goal_kind": goal_kind, "met": met, "note": note})

    # --- 1 to 3: scans over the drive view -------------------------------------------------------
    def side_by_side(self, quorel_argv, peer_argv):
        """Runs the two commands in turn, `runs` times each, so both meet the same load."""
        q, p = [], []
        for _ in range(self.runs):
            q.append(time_command(quorel_argv))
            p.append(time_command(peer_argv))
        return q, p

    def scan_report(self, *argv):
        out = subprocess.run([self.scan_tool, *argv, "--report"], capture_output=True, text=True,
                             check=True).stdout
        fields = dict(kv.split("=") for kv in out.split())
        return int(fields["maxrss_kb"]) * 1024, fields

    # A tmpfs of its own for the million directories when root, so the tree is made in memory
    # and gone after the run; else a folder of the data directory.
    def million_tree(self):
        where = os.path.join(self.data, "tmpfs")
        os.makedirs(where, exist_ok=True)
        if os.geteuid() == 0 and not os.path.ismount(where):
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1g,nr_inodes=2m,mode=0755", "tmpfs", where],
                           check=True)
            self.mounted.append(where)
        on = "tmpfs" if os.path.ismount(where) else "disk: not root, no tmpfs"
        return f"1,000,000 directories ({on})", datagen.tree(where, datagen.MILLION, "million")

    def unmount(self):
        for where in self.mounted:
            subprocess.run(["umount", where], check=False)
        self.mounted.clear()

    def tree_scan(self):
        if not os.path.exists(self.scan_tool):
            self.add("Tree scan", "s", None, None, 0.5, note="scan tool not built")
            return
        trees = [lambda: ("shallow tree, 100,000 directories", datagen.tree(self.data)),
                 lambda: ("deep tree, 100,000 directories", datagen.deep_tree(self.data)),
                 lambda: ("this machine's /usr", "/usr"),
                 self.million_tree]
        base, _ = self.scan_report("tree", datagen.empty_tree(self.data))
        try:
            for make in trees:
                label, tree = make()
                if not os.path.isdir(tree):
                    self.add(f"Tree scan, {label}", "s", None, None, 0.5, note=f"{tree} missing")
                    continue
                self.one_tree(label, tree, base)
        finally:
            self.unmount()

    def one_tree(self, label, tree, base):
        q, f = self.side_by_side([self.scan_tool, "tree", tree], ["find", tree, "-xdev", "-type", "d"])
        # The directories the tree must hold: those find lists, less the hidden ones (a dot).
        listed = subprocess.run(["find", tree, "-xdev", "-name", ".*", "-prune", "-o", "-type", "d", "-print0"],
                                capture_output=True, check=True).stdout.split(b"\0")
        listed = [d for d in listed if d]
        full, fields = self.scan_report("tree", tree)
        count = int(fields["directories"])
        _, average, deepest = datagen.depth_stats(tree) if tree != "/usr" else (0, 0, 0)
        shape = f"; depth averages {average:.0f}, reaches {deepest}" if deepest else ""
        same = count == len(listed)
        self.add(f"Tree scan, {label} (vs find -xdev -type d)", "s", q, f, 0.5,
                 note=f"{count} directories found, {len(listed)} not hidden by find"
                      f"{'' if same else ' (NOT the same)'}{shape}", met_also=same)
        # Memory: peak resident memory over the empty tree's, per directory.
        per_dir = (full - base) / count
        name = datagen.average_name([os.path.basename(d) for d in listed[1:]])
        self.add(f"Peak memory per directory, {label}", "bytes", [per_dir], None, 32 + name,
                 goal_kind="absolute", note=f"goal 32 + the average host name ({name:.1f})")

    def file_list(self):
        if not os.path.exists(self.scan_tool):
            self.add("File list", "s", None, None, 0.5, note="scan tool not built")
            return
        base, _ = self.scan_report("files", datagen.one_file(self.data))
        for depth, count in ((0, datagen.FILES), (100, datagen.FILES), (0, datagen.MILLION)):
            self.one_file_list(depth, count, base)

    def one_file_list(self, depth, count, base):
        orders = [("name", 21, []), ("extension", 22, ["-X"]), ("size", 23, ["-S"]), ("date", 24, ["-t"])]
        top, files = datagen.files(self.data, depth, count)
        dos_path = "".join(f"\\LEVEL{level:03d}" for level in range(depth)) or "\\"
        where = f"{count:,} files" + ("" if depth == 0 else f", {depth} levels deep")
        for label, key, ls_flags in orders:
            for reverse in (False, True):
                qargs = [self.scan_tool, "files", top, "--sort", str(key), "--in", dos_path] + \
                    (["--reverse"] if reverse else [])
                largs = ["ls", "-l"] + ls_flags + (["-r"] if reverse else []) + [files]
                q, lsr = self.side_by_side(qargs, largs)
                flags = " ".join(ls_flags + (["-r"] if reverse else []))
                self.add(f"File list, {where}, by {label}{' reversed' if reverse else ''} (vs ls -l {flags})",
                         "s", q, lsr, 0.5)
        full, fields = self.scan_report("files", top, "--in", dos_path)
        listed = int(fields["files"])
        per_entry = (full - base) / listed
        name = datagen.average_name(os.listdir(files))
        self.add(f"Peak memory per entry, file list, {where}", "bytes", [per_entry], None, 120 + name,
                 goal_kind="absolute", note=f"goal 120 + the average host name ({name:.1f}); {listed} listed")

    # --- 4 to 6: the program in a pseudo-terminal --------------------------------------------------
    def start(self, cwd, drives, args=("x",), **env):
        return PtySession([self.quorel, *args], cwd=cwd, env=self.env(drives, **env))

    def startup(self):
        d = self.scratch("startup")
        to_menu, to_exit = [], []
        for _ in range(self.runs):
            s = self.start(d, f"C={d}")
            try:
                to_menu.append(s.wait_for_text("Shell to system"))
                s.quiet(0.05)
                t0 = time.perf_counter()
                s.send(b"\x1b")
                to_exit.append(s.wait_exit() - t0)
            finally:
                s.close()
        self.add("Start-up: exec to the first drawn main menu", "ms", [v * 1000 for v in to_menu], None, 50,
                 goal_kind="absolute")
        self.add("Leaving: Escape in the main menu to the program's end", "ms", [v * 1000 for v in to_exit], None,
                 50, goal_kind="absolute", note="includes the 35 ms a lone Esc waits for the rest of a key sequence")

    def crowded_startup(self):
        """Start-up to the drawn main menu in a working directory of 1,000,000 entries, against
        an empty one, run in turn so both meet the same load: neither time nor memory may grow
        with the directory."""
        crowded = datagen.crowded(self.data)
        with open(os.path.join(crowded, "quorel.cfg"), "wb") as f:
            f.write(config_bytes("i", "C:", "C:"))
        empty = self.scratch("crowded-beside")
        times = {crowded: [], empty: []}
        peaks = {crowded: [], empty: []}
        for _ in range(self.runs):
            for d in (crowded, empty):
                s = self.start(d, f"C={d}")
                try:
                    times[d].append(s.wait_for_text("Shell to system", timeout=60) * 1000)
                    with open(f"/proc/{s.pid}/status") as f:
                        peak_kb = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
                    peaks[d].append(peak_kb / 1024)
                    s.send(b"\x1b")
                    s.wait_exit()
                finally:
                    s.close()
        label = f"{datagen.CROWDED_ENTRIES:,} entries in the working dir (vs none)"
        note = "exec to the drawn main menu"
        self.add(f"Start-up, {label}", "ms", times[crowded], times[empty], 20, goal_kind="absolute", note=note)
        self.add(f"Peak memory at start-up, {datagen.CROWDED_ENTRIES:,} entries (vs none)", "MB", peaks[crowded], peaks[empty], 8, goal_kind="absolute",
                 note=note + "; VmHWM")

    def move_cost(self, s, key):
        s.quiet(0.1)
        before = s.screen.snapshot()
        s.send(key)
        sent = s.quiet(0.15)
        return len(sent), vt.changed_cells(before, s.screen.snapshot())

    def screen_traffic(self):
        tree = datagen.small_tree(self.data)
        with open(os.path.join(tree, "quorel.cfg"), "wb") as f:
            f.write(config_bytes("i", "C:\\", "C:\\"))
        full, menu, tree_move, list_move = [], [], [], []
        cells = {}
        for _ in range(self.runs):
            s = self.start(tree, f"C={tree}")
            try:
                s.wait_for_text("Shell to system")
                s.quiet(0.1)
                full.append(len(s.output))
                b, c = self.move_cost(s, b"\x1b[B")
                menu.append(b)
                cells["menu"] = c
                s.send(b"u")
                s.wait_for_text("Select Protocol")
                s.send(b"a")
                s.wait_for_text("Enter filename:")
                s.send(b"\r")
                s.wait_for_text("Refresh!")
                b, c = self.move_cost(s, b"\x1b[B")
                tree_move.append(b)
                cells["tree"] = c
                s.send(b"\r")
                s.wait_for_text("*.*")
                b, c = self.move_cost(s, b"\x1b[B")
                list_move.append(b)
                cells["list"] = c
            finally:
                s.close()
        self.add("Screen: full first frame", "bytes", full, None, 20000, goal_kind="absolute",
                 note="2000 cells")
        for label, values, key in (("main menu", menu, "menu"), ("tree", tree_move, "tree"),
                                   ("file list", list_move, "list")):
            self.add(f"Screen: one highlight move in the {label}", "bytes", values, None, 200,
                     goal_kind="absolute", note=f"{cells.get(key, '?')} cells changed")

    def scan_screen(self):
        """The terminal while a 100,000-directory tree is read: " Wait " at once after Enter,
        then a present at least every 100 ms, each sending only the cells that changed."""
        tree = datagen.tree(self.data)
        with open(os.path.join(tree, "quorel.cfg"), "wb") as f:
            f.write(config_bytes("i", "C:\\", "C:\\"))
        to_wait, longest_gap, per_present = [], [], []
        for _ in range(self.runs):
            s = self.start(tree, f"C={tree}")
            try:
                to_upload_prompt(s)
                s.quiet(0.1)
                s.send(b"\r")
                to_wait.append(s.wait_for_text(" Wait ", timeout=10) * 1000)
                arrivals, sizes = [time.perf_counter()], []
                deadline = time.perf_counter() + 120
                while time.perf_counter() < deadline:
                    got = s.pump(0.002)
                    if got:
                        arrivals.append(time.perf_counter())
                        sizes.append(len(got))
                    row1 = "".join(c[0] for c in s.screen.cells[1])
                    if not row1.startswith(" Wait") and s.screen_has("\u251c\u2500\u2500"):
                        break
                # The last arrival is the drawn tree, not a present of the scan.
                gaps = [b - a for a, b in zip(arrivals, arrivals[1:-1])]
                longest_gap.append(max(gaps) * 1000 if gaps else 0)
                per_present.append(sum(sizes[:-1]) / max(1, len(sizes) - 1))
            finally:
                s.close()
        self.add("Long work: Enter on an empty name to \" Wait \" on the terminal", "ms", to_wait, None, 100,
                 goal_kind="absolute", note="100,000-directory tree")
        self.add("Long work: longest wait between presents while the tree is read", "ms", longest_gap, None, 100,
                 goal_kind="absolute")
        self.add("Long work: bytes a present sends while the tree is read", "bytes", per_present, None, 40,
                 goal_kind="absolute", note="the count beside Wait: a few cells")

    def waiting_cpu(self):
        d = self.scratch("waiting")
        with open(os.path.join(d, "DSZ"), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(os.path.join(d, "DSZ"), 0o755)
        seconds = 10
        menu, complete = [], []
        s = self.start(d, f"C={d}")
        try:
            s.wait_for_text("Shell to system")
            s.quiet(0.2)
            c0 = s.cpu_seconds()
            s.pump(seconds)
            menu.append((s.cpu_seconds() - c0) / seconds * 100)
            s.send(b"d")
            s.wait_for_text("Select Protocol")
            s.send(b"a")
            s.wait_for_text("Transfer Complete", timeout=20)
            s.quiet(0.2)
            c0 = s.cpu_seconds()
            s.pump(seconds)
            complete.append((s.cpu_seconds() - c0) / seconds * 100)
            s.send(b" ")
            s.wait_exit()
        finally:
            s.close()
        self.add("CPU while a menu waits 10 s", "% of a core", menu, None, 1, goal_kind="absolute")
        self.add("CPU while Transfer Complete waits 10 s", "% of a core", complete, None, 1, goal_kind="absolute")

    # --- 6b: the transfer window -------------------------------------------------------------------
    WINDOW_DRIVER = """#!/usr/bin/env python3
# Reports a 115,200 bps receive as a driver does: a record every 100 ms through QUOREL_PROGRESS,
# the position a line of 11,520 bytes a second reaches, and lrzsz's counter on standard error.
import os, sys, time
fd = int(os.environ.get("QUOREL_PROGRESS", "-1"))
rate, seconds = 11520, %(seconds)d
size = rate * seconds
start = time.monotonic()
at = 0
while at < size:
    time.sleep(0.1)
    at = min(size, int((time.monotonic() - start) * rate))
    record = "Q phase=receiving k=1 n=1 file=PAYLOAD.BIN size=%%d at=%%d batch=%%d errors=0 retries=0 silent=0\\n" %% (size, at, at)
    try:
        os.write(fd, record.encode())
    except OSError:
        pass
    sys.stderr.write("\\rBytes received: %%7d/%%7d   BPS:%%d" %% (at, size, rate))
    sys.stderr.flush()
"""

    def transfer_window(self):
        """Quorel while its transfer window follows a 115,200 bps transfer: its CPU and the bytes
        it sends to the terminal over 10 s (the driver is a stand-in reporting as a real one)."""
        d = self.scratch("window")
        seconds = 10
        with open(os.path.join(d, "DSZ"), "w") as f:
            f.write(self.WINDOW_DRIVER % {"seconds": seconds + 4})
        os.chmod(os.path.join(d, "DSZ"), 0o755)
        cpu, traffic = [], []
        for _ in range(max(1, min(self.runs, 3))):
            s = self.start(d, f"C={d}")
            try:
                s.wait_for_text("Shell to system")
                s.send(b"d")
                s.wait_for_text("Select Protocol")
                s.send(b"a")
                s.wait_for_text("PAYLOAD.BIN", timeout=20)
                s.pump(1.0)
                c0, b0, t0 = s.cpu_seconds(), len(s.output), time.perf_counter()
                s.pump(seconds)
                elapsed = time.perf_counter() - t0
                cpu.append((s.cpu_seconds() - c0) / elapsed * 100)
                traffic.append((len(s.output) - b0) / elapsed)
                if s.screen_has("Bytes received"):
                    raise RuntimeError("the tool's own text reached the terminal")
                s.wait_for_text("Transfer Complete", timeout=30)
                s.send(b" ")
                s.wait_exit()
            finally:
                s.close()
        self.add("CPU while the transfer window follows 115,200 bps for 10 s", "% of a core", cpu, None, 1,
                 goal_kind="absolute", note="a record every 100 ms")
        self.add("Bytes to the terminal meanwhile", "bytes/s", traffic, None, 2048, goal_kind="absolute",
                 note="only the changed cells, at most 10 redraws a second")

    # --- 7: a real transfer ----------------------------------------------------------------------
    def transfer(self):
        """A 10 MB ZModem upload over a socat pseudo-terminal pair to a real rz: typed in Quorel
        and sent by its DSZ driver, against sz run directly on the same pair."""
        figure = "ZModem upload of 10 MB through Quorel and DSZ (vs sz direct)"
        for tool in ("socat", "sz", "rz"):
            if not shutil.which(tool):
                self.add(figure, "MB/s", None, None, 0.95, lower_is_better=False, note=f"{tool} missing")
                return
        d = self.scratch("transfer")
        size = 10 * 1024 * 1024
        with open(os.path.join(d, "PAYLOAD.BIN"), "wb") as f:
            f.write(os.urandom(size))
        subprocess.run([os.path.join(HERE, "..", "scripts", "quorel-drivers"), d], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, QUOREL_BUILD=self.build))
        received = os.path.join(d, "received")
        line = os.path.join(d, "line")
        os.makedirs(line)
        socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={line}/com1", f"pty,raw,echo=0,link={line}/peer"],
                                 stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                if os.path.exists(f"{line}/com1") and os.path.exists(f"{line}/peer"):
                    break
                time.sleep(0.05)
            subprocess.run(["stty", "-F", f"{line}/com1", "9600"], check=True)
            q, p, q_whole, p_whole = [], [], [], []
            for _ in range(max(1, self.runs // 2)):
                p_whole.append(self._direct_sz(d, line, received))
                p.append(self._peer_rate(received) / 1e6)
                q_whole.append(self._quorel_sz(d, line, received))
                q.append(self._peer_rate(received) / 1e6)
        finally:
            socat.kill()
            socat.wait()
        self.add(figure, "MB/s", q, p, 0.95, lower_is_better=False,
                 note="throughput as the receiving rz measures it")
        self.add("Same upload, whole run: Enter to Transfer Complete (vs sz start to end)", "s", q_whole,
                 p_whole, 10, goal_kind="absolute",
                 note="includes starting the driver; on a pseudo-terminal the data takes a fraction of a second")

    def _peer_rz(self, line, received):
        shutil.rmtree(received, ignore_errors=True)
        os.makedirs(received)
        peer = open(f"{line}/peer", "r+b", buffering=0)
        log = open(os.path.join(received, "..", "rz.log"), "w")
        rz = subprocess.Popen(["rz", "--binary", "--overwrite"], cwd=received, stdin=peer, stdout=peer,
                              stderr=log)
        return peer, rz

    def _peer_rate(self, received):
        """The bytes a second the receiver reported for the file (its last BPS figure)."""
        with open(os.path.join(received, "..", "rz.log"), errors="replace") as f:
            figures = re.findall(r"BPS:(\d+)", f.read())
        if not figures:
            raise RuntimeError("the receiver reported no rate")
        return int(figures[-1])

    def _check_received(self, d, received):
        with open(os.path.join(d, "PAYLOAD.BIN"), "rb") as a, open(os.path.join(received, "PAYLOAD.BIN"), "rb") as b:
            if a.read() != b.read():
                raise RuntimeError("the received file differs from the one sent")

    def _direct_sz(self, d, line, received):
        # sz in a terminal of its own, as under Quorel, so its progress lines cost the same.
        peer, rz = self._peer_rz(line, received)
        s = PtySession(["/bin/sh", "-c", f'exec sz --binary PAYLOAD.BIN <"{line}/com1" >"{line}/com1"'], cwd=d)
        try:
            start = time.perf_counter()
            end = s.wait_exit(timeout=120)
            rz.wait(timeout=60)
            elapsed = end - start
        finally:
            s.close()
            rz.kill()
            peer.close()
        if s.status != 0:
            raise RuntimeError(f"sz ended with {s.status}")
        self._check_received(d, received)
        return elapsed

    def _quorel_sz(self, d, line, received):
        peer, rz = self._peer_rz(line, received)
        s = self.start(d, f"C={d}", args=(), QUOREL_COM1=f"{line}/com1", QUOREL_COM1_CARRIER="1",
                       QUOREL_COM2="/nonexistent")
        try:
            to_upload_prompt(s)
            s.send(b"PAYLOAD.BIN")
            s.quiet(0.1)
            start = time.perf_counter()
            s.send(b"\r")
            s.wait_for_text("Transfer Complete", timeout=120)
            elapsed = time.perf_counter() - start
            rz.wait(timeout=60)
            s.send(b" ")
            s.wait_exit()
        finally:
            s.close()
            rz.kill()
            peer.close()
        self._check_received(d, received)
        return elapsed

    def report(self, path):
        with open(path, "w") as f:
            json.dump(self.rows, f, indent=2)
        print(f"{'figure':<84} {'quorel':>16} {'peer':>16} {'ratio':>6} {'goal':>10}  met")
        missed = []
        for r in self.rows:
            def fmt(x):
                if not x:
                    return "-"
                return f"{x['median']:.4g} [{x['min']:.3g}-{x['max']:.3g}]"
            ratio = f"{r['ratio']:.2f}" if r["ratio"] is not None else "-"
            met = {True: "yes", False: "NO", None: "-"}[r["met"]]
            print(f"{r['figure'][:84]:<84} {fmt(r['quorel']):>16} {fmt(r['peer']):>16} {ratio:>6} {r['goal']:>10}  {met}"
                  + (f"   ({r['unit']}; {r['note']})" if r["note"] else f"   ({r['unit']})"))
            if r["met"] is False:
                missed.append(r["figure"])
        print()
        print("goals missed: " + (", ".join(missed) if missed else "none"))
        return missed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", nargs="*")
    args = ap.parse_args()
    b = Bench(args)
    steps = [("tree", b.tree_scan), ("files", b.file_list), ("startup", b.startup), ("crowded", b.crowded_startup),
             ("traffic", b.screen_traffic), ("scanscreen", b.scan_screen), ("waiting", b.waiting_cpu),
             ("window", b.transfer_window), ("transfer", b.transfer), ("driver", lambda: DriverBench(b).run())]
    for name, fn in steps:
        if args.only and name not in args.only:
            continue
        print(f"measuring {name} ...", file=sys.stderr)
        try:
            fn()
        except Exception as e:  # a broken measurement shows in the table, the others still run
            b.rows.append({"figure": name, "unit": "", "quorel": None, "peer": None, "ratio": None,
                           "goal": "", "goal_kind": "", "met": False, "note": f"error: {e}".splitlines()[0]})
    missed = b.report(os.path.join(HERE, "results.json"))
    for figure in missed:
        print(f"bench: goal missed: {figure}", file=sys.stderr)
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
