# SPDX-License-Identifier: MIT
"""The driver program's rows: its start, its work per received file, and its throughput, each
side by side with the bare tool over the same pseudo-terminal line."""

import os
import shutil
import subprocess
import time


class Line:
    """A socat pseudo-terminal pair: DIR/com1 (the driver's end) and DIR/peer."""

    def __init__(self, directory):
        self.dir = directory
        os.makedirs(directory, exist_ok=True)
        self.socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={directory}/com1",
                                       f"pty,raw,echo=0,link={directory}/peer"], stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(f"{directory}/com1") and os.path.exists(f"{directory}/peer"):
                break
            time.sleep(0.02)
        self.com1 = f"{directory}/com1"
        self.peer = f"{directory}/peer"
        subprocess.run(["stty", "-F", self.com1, "9600"], check=True)  # a speed Quorel detects
        # Both ends held open, as Quorel holds its port: no bytes in flight are lost.
        self.held = [os.open(self.com1, os.O_RDWR | os.O_NOCTTY), os.open(self.peer, os.O_RDWR | os.O_NOCTTY)]

    def close(self):
        for fd in self.held:
            os.close(fd)
        self.socat.kill()
        self.socat.wait()


def through_pipe(end, argv):
    """The command line of lrzsz on one end of the line, reading it through a pipe (its flushes
    would rob a pseudo-terminal of bytes already sent)."""
    quoted = " ".join("'" + a.replace("'", "'\\''") + "'" for a in argv)
    return ["/bin/sh", "-c", f"exec <'{end}' >'{end}'; cat | {quoted}"]


def lrzsz_on(end, argv, cwd, log=subprocess.DEVNULL):
    """lrzsz on one end of the line, started (see through_pipe)."""
    return subprocess.Popen(through_pipe(end, argv), cwd=cwd, stdin=subprocess.DEVNULL, stderr=log)


def driver_env(drive, line, **extra):
    e = dict(os.environ)
    e.update({"QUOREL_DRIVES": f"C={drive}", "QUOREL_COM1": line.com1, "QUOREL_COM2": "/nonexistent"})
    e.pop("QUOREL_PROGRESS", None)
    e.pop("QUOREL_MESSAGES", None)
    e.update(extra)
    return e


def finish(peer):
    """Collects the far end; one still waiting for a last handshake is not needed."""
    try:
        peer.wait(timeout=10)
    except subprocess.TimeoutExpired:
        peer.kill()
        peer.wait()


def timed(popen_args, done, **kw):
    """Runs the command until `done()` holds (the data is across), then ends it: lrzsz's last
    handshake on a pseudo-terminal can stall for long, with or without the driver."""
    start = time.perf_counter()
    p = subprocess.Popen(popen_args, **kw)
    deadline = start + 600
    while time.perf_counter() < deadline and not done() and p.poll() is None:
        time.sleep(0.005)
    elapsed = time.perf_counter() - start
    if p.poll() is None:
        p.kill()
    p.wait()
    return elapsed, 0 if done() else 1


class DriverBench:
    def __init__(self, bench):
        self.b = bench
        self.dsz = os.path.join(bench.build, "DSZ")
        self.stub = os.path.join(bench.build, "bench", "quorel-bench-stub-tool")

    def run(self):
        for tool in ("socat", "sz", "rz"):
            if not shutil.which(tool):
                self.b.add("Driver", "", None, None, 1, note=f"{tool} missing")
                return
        self.start_cost()
        self.batch()
        self.throughput()

    # Enter in Quorel's file prompt to the tool started, with a stub tool, against a bare spawn.
    def start_cost(self):
        from __main__ import to_upload_prompt  # the table's own helper
        d = self.b.scratch("driver-start")
        with open(os.path.join(d, "PAYLOAD.BIN"), "wb") as f:
            f.write(b"x" * 1000)
        subprocess.run([os.path.join(self.b.here, "..", "scripts", "quorel-drivers"), d], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, QUOREL_BUILD=self.b.build))
        tools = os.path.join(d, "tools")
        os.makedirs(tools)
        os.symlink(self.stub, os.path.join(tools, "sz"))
        stamp = os.path.join(d, "stamp")
        line = Line(os.path.join(d, "line"))
        quorel, bare = [], []
        try:
            for _ in range(self.b.runs):
                s = self.b.start(d, f"C={d}", args=(), QUOREL_COM1=line.com1, QUOREL_COM1_CARRIER="1",
                                 QUOREL_COM2="/nonexistent", QUOREL_BENCH_STAMP=stamp,
                                 PATH=tools + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
                try:
                    to_upload_prompt(s)
                    s.send(b"PAYLOAD.BIN")
                    s.quiet(0.1)
                    if os.path.exists(stamp):
                        os.remove(stamp)
                    enter = time.time_ns()
                    s.send(b"\r")
                    s.wait_for_text("Transfer Complete", timeout=60)
                    with open(stamp) as f:
                        quorel.append((int(f.read()) - enter) / 1e6)
                    s.send(b" ")
                    s.wait_exit()
                finally:
                    s.close()
                os.remove(stamp)
                spawned = time.time_ns()
                subprocess.run([self.stub], env=dict(os.environ, QUOREL_BENCH_STAMP=stamp), check=True)
                with open(stamp) as f:
                    bare.append((int(f.read()) - spawned) / 1e6)
        finally:
            line.close()
        self.b.add("Driver: Enter to the tool started, stub tool (vs a bare spawn)", "ms", quorel, bare, 15,
                   goal_kind="absolute", note="median of Quorel's figure; through the launch screen and the driver")

    # A batch of 10,000 small files received through the driver, against rz on its own: each
    # timed from the sender's start to the moment the last file lies in the download directory
    # (lrzsz's last handshake on a pseudo-terminal can then stall for long, in both runs
    # alike), and the driver's run also to its own end.
    def batch(self, count=10000):
        d = self.b.scratch("driver-batch")
        send = os.path.join(d, "send")
        os.makedirs(send)
        names = [f"f{i:05d}.txt" for i in range(count)]
        for name in names:
            with open(os.path.join(send, name), "w") as f:
                f.write(name)
        results = {}
        for kind in ("bare", "driver"):
            target = os.path.join(d, "DL")
            shutil.rmtree(target, ignore_errors=True)
            os.makedirs(target)
            line = Line(os.path.join(d, "line-" + kind))
            try:
                if kind == "bare":
                    receiver = subprocess.Popen(["/bin/sh", "-c", f"exec <'{line.com1}' >'{line.com1}'; cat | exec rz --binary --restricted --restricted"],
                                                cwd=target, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                else:
                    receiver = subprocess.Popen([self.dsz, "port", "1", "speed", "9600", "rz", "C:\\DL"], cwd=d,
                                                env=driver_env(d, line), stdin=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL)
                time.sleep(0.3)
                start = time.perf_counter()
                # One sz for the whole batch (the names fit one command line).
                sender = subprocess.Popen(["/bin/sh", "-c", f"exec <'{line.peer}' >'{line.peer}'; cat | sz --binary \"$@\"",
                                           "sh", *names], cwd=send, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                last = os.path.join(target, names[-1])
                deadline = start + 900
                while time.perf_counter() < deadline:
                    if os.path.exists(last) and os.path.getsize(last) == len(names[-1]) and \
                            len([n for n in os.listdir(target) if not n.startswith(".")]) == count:
                        break
                    time.sleep(0.02)
                arrived = time.perf_counter()
                ended = arrived
                if kind == "driver":
                    try:
                        receiver.wait(timeout=60)
                    except subprocess.TimeoutExpired:
                        pass
                    ended = time.perf_counter()
                for p in (sender, receiver):
                    p.kill()
                    p.wait()
            finally:
                line.close()
            kept = len([n for n in os.listdir(target) if not n.startswith(".")])
            if kept != count:
                raise RuntimeError(f"{kind} batch: {kept} of {count} files")
            results[kind] = (arrived - start, ended - arrived)
        per_file = (results["driver"][0] - results["bare"][0]) * 1000 / count
        self.b.add(f"Driver: its own work per received file, {count:,}-file ZModem batch", "ms",
                   [max(per_file, 0.0)], None, 1, goal_kind="absolute",
                   note=f"last file kept after {results['driver'][0]:.1f} s through the driver, {results['bare'][0]:.1f} s bare, per file")
        self.b.add("Driver: the batch's last file kept to the driver's end", "s", [results["driver"][1]], None, 5,
                   goal_kind="absolute", note="the driver waits out lrzsz's last handshake with the sender")

    # 20 MiB each way through the driver, against the bare tool over the same line.
    def throughput(self, size=20 * 1024 * 1024):
        d = self.b.scratch("driver-throughput")
        payload = os.path.join(d, "PAYLOAD.BIN")
        with open(payload, "wb") as f:
            f.write(os.urandom(size))
        peer_dir = os.path.join(d, "peer")
        os.makedirs(peer_dir)
        shutil.copy(payload, os.path.join(peer_dir, "OFFER.BIN"))
        rates = {("send", "bare"): [], ("send", "driver"): [], ("receive", "bare"): [], ("receive", "driver"): []}
        for _ in range(max(1, self.b.runs // 2)):
            for direction in ("send", "receive"):
                for kind in ("bare", "driver"):
                    got = os.path.join(d, "got")
                    shutil.rmtree(got, ignore_errors=True)
                    os.makedirs(got)
                    line = Line(os.path.join(d, f"line-{direction}-{kind}"))

                    def arrived(got=got):
                        for top, _, files in os.walk(got):
                            for name in files:
                                if os.path.getsize(os.path.join(top, name)) == size:
                                    return True
                        return False
                    # The peer; the bare tool and where it runs; the driver's arguments.
                    if direction == "send":
                        peer_argv, peer_cwd = ["rz", "--binary"], got
                        bare_argv, bare_cwd = ["sz", "--binary", "PAYLOAD.BIN"], d
                        driver_args = ["sz", "C:\\PAYLOAD.BIN"]
                    else:
                        peer_argv, peer_cwd = ["sz", "--binary", "OFFER.BIN"], peer_dir
                        bare_argv, bare_cwd = ["rz", "--binary", "--restricted", "--restricted"], got
                        driver_args = ["rz", "C:\\got"]
                    if kind == "bare":
                        argv, cwd, env = through_pipe(line.com1, bare_argv), bare_cwd, None
                    else:
                        argv, cwd, env = [self.dsz, "port", "1", "speed", "9600", *driver_args], d, driver_env(d, line)
                    try:
                        peer = lrzsz_on(line.peer, peer_argv, peer_cwd)
                        elapsed, status = timed(argv, arrived, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL)
                        peer.kill()
                        peer.wait()
                    finally:
                        line.close()
                    if status != 0:
                        raise RuntimeError(f"{direction} {kind}: status {status}")
                    rates[(direction, kind)].append(size / elapsed / 1e6)
        for direction, what in (("send", "sz"), ("receive", "rz")):
            self.b.add(f"Driver: 20 MiB ZModem {direction} through DSZ (vs bare {what}, same line)", "MB/s",
                       rates[(direction, "driver")], rates[(direction, "bare")], 0.95, lower_is_better=False)
