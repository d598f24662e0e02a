# SPDX-License-Identifier: MIT
"""Generated data for the benchmarks, made once under the data folder and reused."""

import os
import random

TREE_DIRS = 100_000
MILLION = 1_000_000
FILES = 100_000
CROWDED_ENTRIES = 1_000_000


def _done(path):
    return os.path.exists(os.path.join(path, ".complete"))


def _mark(path):
    open(os.path.join(path, ".complete"), "w").close()


def _varied_name(rng, i, long_name, mixed):
    # Mostly 8.3 names, some that need aliases (long, spaces, mixed case, two dots).
    kind = rng.random()
    if kind < 0.7:
        return f"D{i:06d}"[:8]
    if kind < 0.85:
        return f"{long_name} {i}"
    if kind < 0.95:
        return f"{mixed}.{i}"
    return f"d{i}.x.y"


def _name(rng, i):
    return _varied_name(rng, i, "a long directory name", "Mixed.Case")


def tree(data, count=TREE_DIRS, name="tree"):
    """`count` directories of varied depth and fan-out, one directory with 3,000 siblings."""
    root = os.path.join(data, name)
    if _done(root):
        return root
    os.makedirs(root, exist_ok=True)
    rng = random.Random(1)
    made = 0
    wide = os.path.join(root, "WIDE")
    os.makedirs(wide, exist_ok=True)
    made += 1
    for i in range(3000):
        os.mkdir(os.path.join(wide, _name(rng, i)))
        made += 1
    frontier = [root]
    i = 3000
    mkdir = os.mkdir
    while made < count:
        parent = rng.choice(frontier)
        fan = rng.randint(1, 12)
        for _ in range(fan):
            if made >= count:
                break
            path = os.path.join(parent, _name(rng, i))
            i += 1
            try:
                mkdir(path)
            except FileExistsError:
                continue
            made += 1
            if path.count(os.sep) - root.count(os.sep) < 12:
                frontier.append(path)
        if len(frontier) > 5000:
            frontier = rng.sample(frontier, 2000)
    _mark(root)
    return root


def _short_name(rng, i):
    # As _name, but short enough for paths more than a hundred levels deep.
    return _varied_name(rng, i, "long dir", "Mixed.Ca")


def deep_tree(data):
    """100,000 directories grown as deep branches: depth averaging about 60, reaching 117.
    Every 20th directory also holds a few files, which the scan must not pay for."""
    root = os.path.join(data, "deep-tree")
    if _done(root):
        return root
    os.makedirs(root, exist_ok=True)
    rng = random.Random(3)
    paths, depths, parents = [root], [0], [-1]
    current = 0
    while len(paths) < TREE_DIRS + 1:
        if depths[current] < 117 and rng.random() < 0.98:
            index = len(paths)
            path = os.path.join(paths[current], _short_name(rng, index))
            os.mkdir(path)
            paths.append(path)
            depths.append(depths[current] + 1)
            parents.append(current)
            current = index
            if index % 20 == 0:
                for k in range(5):
                    open(os.path.join(path, f"file{k}.txt"), "w").close()
        else:
            back_to = rng.randint(0, depths[current])
            while depths[current] > back_to:
                current = parents[current]
    _mark(root)
    return root


def depth_stats(root):
    """(directories, average depth, deepest), the root not counted."""
    count = total = deepest = 0
    base = root.rstrip(os.sep).count(os.sep)
    for path, dirs, _ in os.walk(root):
        depth = path.count(os.sep) - base + 1
        for _ in dirs:
            count += 1
            total += depth
            deepest = max(deepest, depth)
    return count, (total / count if count else 0), deepest


def average_name(names):
    return sum(len(n) for n in names) / max(1, len(names))


def one_file(data):
    """A directory of one file: the file list's base memory."""
    root = os.path.join(data, "one-file")
    os.makedirs(root, exist_ok=True)
    open(os.path.join(root, "ONE.TXT"), "w").close()
    return root


def empty_tree(data):
    root = os.path.join(data, "empty-tree")
    os.makedirs(root, exist_ok=True)
    return root


def files(data, depth=0, count=FILES):
    """`count` files of varied sizes and dates in one directory (sparse, so cheap on disk),
    `depth` levels below the folder's top."""
    top = os.path.join(data, ("files" if depth == 0 else f"files-{depth}-deep") +
                       ("" if count == FILES else f"-{count}"))
    root = top
    for level in range(depth):
        root = os.path.join(root, f"LEVEL{level:03d}")
    if _done(top):
        return top, root
    os.makedirs(root, exist_ok=True)
    rng = random.Random(2)
    exts = ["TXT", "ZIP", "EXE", "DOC", "C", "H", "", "ARC", "GIF"]
    # Made relative to the directory's descriptor, four calls a file: a million take seconds.
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC
    where = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for i in range(count):
            ext = rng.choice(exts)
            name = f"F{i:07d}" + (f".{ext}" if ext else "")
            if rng.random() < 0.05:
                name = f"long file name {i}.text"
            fd = os.open(name, flags, 0o644, dir_fd=where)
            try:
                os.ftruncate(fd, rng.randint(0, 5_000_000))
                t = rng.randint(315_532_800, 1_780_000_000)
                os.utime(fd, (t, t))
            finally:
                os.close(fd)
    finally:
        os.close(where)
    _mark(top)
    return top, root


def crowded(data):
    """A working directory of 1,000,000 empty files, a tenth of them with names that need an
    alias, beside nothing else."""
    root = os.path.join(data, "crowded")
    if _done(root):
        return root
    os.makedirs(root, exist_ok=True)
    for i in range(CROWDED_ENTRIES):
        name = f"long file name {i}.text" if i % 10 == 0 else f"C{i:07d}.DAT"
        os.close(os.open(os.path.join(root, name), os.O_CREAT | os.O_WRONLY, 0o644))
    _mark(root)
    return root


def small_tree(data):
    """A drive for the screen measurements: a few directories, one with a page of files."""
    root = os.path.join(data, "small")
    if _done(root):
        return root
    for d in ["ALPHA", "ALPHA/SUB", "BETA", "GAMMA", "DELTA"]:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for i in range(60):
        with open(os.path.join(root, "ALPHA", f"FILE{i:03d}.DAT"), "wb") as f:
            f.write(b"x" * (i * 37))
    _mark(root)
    return root
