#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Mutation run: puts each fault of the list below into a scratch copy of the tree, one at a
time, builds it and runs the tests that must catch it; prints every fault that no test caught
(a survivor). Run by hand before a release (it takes a while), not by `make test`.

    scripts/mutate.py [--only GROUP...] [--jobs N] [--keep] [--list]

The scratch copy holds the working tree as it is (uncommitted changes too, build folders not),
under $TMPDIR; it is removed at the end unless --keep. The exit status is 0 only when every
fault was caught; a fault whose text is no longer found exactly once in its file, or that no
longer builds, is reported as stale and fails the run too, so the list cannot rot unseen.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass


@dataclass
class Fault:
    group: str
    file: str         # relative to the tree
    text: str         # found in exactly one line of the file
    replacement: str  # what that text becomes in that line
    tests: str        # a ctest regular expression: the tests that must fail with the fault in
    why: str          # what the fault breaks, in a few words


FAULTS = [
    # --- drives: one file system per drive ---------------------------------------------------
    Fault("drives", "src/host/drives/drive_view_walk.cpp",
          "                st.st_dev != shared_.device)", "                false)",
          "TreeScanTest", "the tree walk enters another mount"),
    Fault("drives", "src/host/drives/drive_view_walk.cpp",
          "if (shared_.stored_bits) bits = read_stored_bits_at(parent, name, false);", "",
          "TreeScanTest|Walk", "a hidden or system directory without subdirectories shows in the tree"),
    Fault("drives", "src/host/drives/drive_view_walk.cpp",
          "if (c.shown < tags_.size()) c.tag = tags_[c.shown];",
          "if (c.shown < tags_.size()) c.tag = tags_[static_cast<std::size_t>(&c - frame.children.data())];",
          "TreeScanTest", "a directory's subdirectories hang beneath the wrong sibling when leaves come before it"),
    Fault("drives", "src/host/drives/drive_view_walk.cpp",
          "if (!enter(top, subtree->tag, true) || !walk_frames()) return shared_.stop();",
          "if (!enter(top, nullptr, true) || !walk_frames()) return shared_.stop();",
          "TreeScanTest", "a subtree handed to a helper thread hangs beneath the root"),
    Fault("drives", "src/host/drives/drive_view_walk.cpp",
          "if (shared_.stopped.load(std::memory_order_relaxed)) return false;", "",
          "TreeScanTest", "a helper thread hands directories on after the walk was told to stop"),
    Fault("drives", "src/host/drives/drive_view_walk.cpp",
          "            ++shared_.threads;", "            ;",
          "TreeScanTest", "the walk ends while a helper thread still walks"),
    Fault("drives", "src/browser/directory_tree.cpp",
          "block_nodes - tree.used_in_last_slot >= count", "tree.used_in_last_slot < block_nodes",
          "TreeNodes", "a run of siblings spans two blocks"),
    Fault("drives", "src/browser/directory_tree.cpp",
          "node->last_sibling = k + 1 == order.size() ? 1 : 0;", "node->last_sibling = 1;",
          "TreeScanTest|TreeNodes", "a directory shows only its first subdirectory"),
    Fault("drives", "src/host/drives/drive_view.cpp",
          "if (st.st_dev != drives_.at(place.drive).device)", "if (false)",
          r"^Drives\.", "a directory on another mount is part of the drive"),
    Fault("drives", "src/host/drives/drive_view.cpp",
          "if (target.st_dev != d.device)", "if (false)",
          r"^Drives\.", "a link to a file on another mount is a file of the drive"),
    Fault("drives", "src/host/drives/dos_names.cpp",
          "return std::binary_search(host_names.begin(), host_names.end(), name);", "return false;",
          "DosName|TreeScanTest", "an alias may be another entry's host name"),
    # --- the terminal ----------------------------------------------------------------------------
    Fault("terminal", "src/host/terminal/terminal.cpp",
          "if (!guard::take_screen_lost()) return;",
          "if (!guard::take_screen_lost()) return; size_ = session_.size(); return;",
          r"e2e\.robust_signals_test", "a terminal shrunk and grown back is not repainted whole"),
    Fault("terminal", "src/host/terminal/terminal_guard.cpp",
          "state.restored || !in_foreground()) return false;", "state.restored) return false;",
          r"e2e\.robust_job_control_test", "after bg the program takes the terminal's modes from the background"),
    Fault("terminal", "src/host/terminal/tty_session.cpp",
          "if (away && guard::take_back_if_brought_back())", "if (false)",
          r"e2e\.robust_job_control_test", "fg of a program running in the background leaves it without its modes and screen"),
    Fault("terminal", "src/host/terminal/cell_style.cpp",
          "constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};", "constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 7, 3};",
          "RendererTest", "brown and grey swapped on the terminal"),
    # --- figures on the screen -------------------------------------------------------------------
    Fault("figures", "src/browser/size_units.cpp",
          "std::min<std::uint64_t>(rest / (in_megabytes", "std::min<std::uint64_t>((rest + 50) / (in_megabytes",
          "SizeInUnits|TreeScreenTest", "the size figure's tenths rounded up"),
    Fault("figures", "src/browser/size_units.cpp",
          "return 100 - static_cast<int>(scaled / total_bytes);",
          "return 100 - static_cast<int>((scaled + total_bytes - 1) / total_bytes);",
          "PercentUsed|TreeScreenTest", "the share in use rounded the other way"),
    # --- child programs and the line ----------------------------------------------------------
    Fault("run", "src/host/process/child_process.cpp",
          "    end_group(pid);", "    (void)pid;",
          r"RunGroupEnding|e2e\.robust_run_group_test", "what a driver left running outlives it"),
    Fault("run", "src/host/serial/line_lock.cpp",
          "    if (alive(pid)) {", "    if (false) {",
          r"e2e\.line_lock_test", "a lock of a live program is taken as stale"),
    # --- the driver: results it reports and files it keeps ---------------------------------
    Fault("driver", "drivers/lib/lrzsz_transcript.cpp",
          "report->count == *report->announced && *report->announced == size;", "report->count == *report->announced;",
          "LrzszTranscript", "a received file's size on disk is not checked against the size announced"),
    Fault("driver", "drivers/lib/kermit_transactions.cpp",
          'KermitTransaction{*size, status == "OK"}', "KermitTransaction{*size, true}",
          "KermitTransactions", "C-Kermit's transaction log \"OK\" is not checked"),
    Fault("driver", "src/contract/transfer_log_line.cpp",
          "if (first == ' ' || first == '%' || (", "if (first == ' ' || (",
          "TransferLog", "a % in a DSZLOG name is not escaped"),
    Fault("driver", "drivers/lib/receive_directory.cpp",
          "if (replace && is_regular_file(target_dir_, wanted)) {", "if (is_regular_file(target_dir_, wanted)) {",
          "ReceiveDirectory", "a received file replaces one of the same name without being asked to"),
    Fault("driver", "drivers/lib/receive_directory.cpp",
          "if (::fchmod(file, mode_) != 0) {", "if (false) {",
          "ReceiveDirectory", "the sender chooses the received file's mode bits"),
    Fault("driver", "drivers/lib/receive_directory.cpp",
          "if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;",
          "if (::renameat(from_dir, from, to_dir, to) == 0) return 0;",
          "ReceiveDirectory", "a new name is taken over an existing file"),
    Fault("driver", "drivers/lib/driver_run.cpp",
          "if (name.empty() || !same_directory(parent, directory)) return {};", "return {};",
          r"e2e\.hostile_limits_test", "a received file takes the user's DSZLOG"),
    Fault("driver", "drivers/lib/tool_run.cpp",
          "else if (!launch.watched_directory.empty() && disk_is_full(launch.watched_directory))", "else if (false)",
          r"e2e\.hostile_limits_test", "a full download disk does not end the transfer"),
    Fault("driver", "drivers/driver_main.cpp",
          "    take_stop_signals();", "",
          r"e2e\.hostile_limits_test", "a signal kills the driver without ending its tool and cleaning up"),
    # More faults go here, one line each: the file, text found in exactly one of its lines, what
    # that text becomes, and the tests (a ctest regular expression) that must then fail.
]


def run(command, cwd, log, timeout=None):
    with open(log, "a") as out:
        out.write(f"\n$ {' '.join(command)}\n")
        out.flush()
        try:
            return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            out.write("(timed out)\n")
            return 124


def copy_tree(source, scratch):
    files = subprocess.run(["git", "ls-files", "-z", "-c", "-o", "--exclude-standard"], cwd=source,
                           check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, files):
        relative = name.decode()
        origin = os.path.join(source, relative)
        if not os.path.lexists(origin):
            continue  # deleted in the working tree
        target = os.path.join(scratch, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(origin, target, follow_symlinks=False)


def apply(fault, tree):
    """The file's text with the fault in, or None with the reason when the text is not found once."""
    path = os.path.join(tree, fault.file)
    try:
        with open(path) as f:
            lines = f.read().split("\n")
    except OSError as e:
        return None, f"cannot read {fault.file}: {e.strerror}"
    at = [i for i, line in enumerate(lines) if fault.text in line]
    if len(at) != 1:
        return None, f"the text is in {len(at)} lines of {fault.file}, not one"
    lines[at[0]] = lines[at[0]].replace(fault.text, fault.replacement, 1)
    return "\n".join(lines), None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", nargs="*", help="the groups to run (" + ", ".join(sorted({f.group for f in FAULTS})) + ")")
    ap.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 2))
    ap.add_argument("--keep", action="store_true", help="keep the scratch copy")
    ap.add_argument("--list", action="store_true", help="print the faults and stop")
    args = ap.parse_args()
    faults = [f for f in FAULTS if not args.only or f.group in args.only]
    if args.list:
        for f in faults:
            print(f"{f.group:9} {f.file}: {f.why}  [{f.tests}]")
        return 0

    source = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    scratch = tempfile.mkdtemp(prefix="quorel-mutate.")
    tree, build = os.path.join(scratch, "tree"), os.path.join(scratch, "build")
    log = os.path.join(scratch, "mutate.log")
    started = time.monotonic()
    print(f"mutate: {len(faults)} faults; scratch copy and log in {scratch}")
    try:
        copy_tree(source, tree)
        configure = ["cmake", "-S", tree, "-B", build, "-DQUOREL_SANITIZE=ON", "-DQUOREL_TESTS=ON"]
        compile_ = ["cmake", "--build", build, "-j", str(args.jobs)]
        if run(configure, tree, log) != 0 or run(compile_, tree, log) != 0:
            print("mutate: the unchanged tree does not build (see the log)")
            return 2

        def tests_pass(regex):
            return run(["ctest", "-j", "4", "--output-on-failure", "-R", regex], build, log, timeout=1800) == 0

        # Without a fault every test named must pass, or a failure would prove nothing.
        for regex in sorted({f.tests for f in faults}):
            if not tests_pass(regex):
                print(f"mutate: the tests {regex} fail on the unchanged tree (see the log)")
                return 2

        killed, survivors, stale = 0, [], []
        for n, fault in enumerate(faults, 1):
            label = f"{fault.file}: {fault.why}"
            faulty, reason = apply(fault, tree)
            if faulty is None:
                stale.append(f"{label} ({reason})")
                print(f"[{n}/{len(faults)}] STALE    {label}: {reason}")
                continue
            path = os.path.join(tree, fault.file)
            with open(path) as f:
                original = f.read()
            try:
                with open(path, "w") as f:
                    f.write(faulty)
                if run(compile_, tree, log) != 0:
                    stale.append(f"{label} (does not build)")
                    print(f"[{n}/{len(faults)}] STALE    {label}: does not build")
                    continue
                if tests_pass(fault.tests):
                    survivors.append(label)
                    print(f"[{n}/{len(faults)}] SURVIVED {label}  [{fault.tests}]")
                else:
                    killed += 1
                    print(f"[{n}/{len(faults)}] killed   {label}")
            finally:
                with open(path, "w") as f:
                    f.write(original)
        print(f"mutate: {killed} killed, {len(survivors)} survived, {len(stale)} stale "
              f"in {time.monotonic() - started:.0f} s")
        for s in survivors:
            print(f"survivor: {s}")
        for s in stale:
            print(f"stale: {s}")
        return 0 if not survivors and not stale else 1
    finally:
        if args.keep:
            print(f"mutate: kept {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
