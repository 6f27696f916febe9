#!/usr/bin/env python3
"""One-line reasons from a profile, for the figures whose goal is missed.

cpu_reason runs one benchmark of jex_bench under `perf record` (call graphs
by DWARF unwinding) and tells where the time below a focus function goes:
the call path that holds most of it, as a chain of calls with their shares
of the focus function's samples, and the other calls on or below that path
that hold a large share. Where perf cannot record (no perf, or perf
events not allowed), it runs the benchmark under valgrind's callgrind and
lists the costliest functions below the focus function instead.

heap_reason runs one jex_bench command under heaptrack and lists the
allocation sites that hold the most memory at the peak.

Either returns a text (one line) or None when no profiler could run.

usage (by hand):
  hotspots.py cpu BENCH FILTER FOCUS [MIN_TIME]
  hotspots.py heap BENCH ARGS...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# A call below the focus is shown when it holds at least this share of the
# focus function's samples.
HOT_SHARE = 0.08
# Frames of the harness or the C start-up, never part of a reason.
HARNESS = re.compile(r"^(main|_start|__libc_start|benchmark::|jexbench::|\[unknown\]|0x[0-9a-f]+$)")


def short(name):
    """A function name without its arguments, without template arguments
    longer than a class name, and without all but its last two
    qualifiers."""
    name = name.replace("(anonymous namespace)::", "")
    name = re.sub(r"\+0x[0-9a-f]+$", "", name).strip()

    def strip(text, open_ch, close_ch, keep):
        depth, out, inner = 0, [], []
        for ch in text:
            if ch == open_ch:
                depth += 1
                if depth == 1:
                    inner = []
                    continue
            elif ch == close_ch and depth > 0:
                depth -= 1
                if depth == 0:
                    joined = "".join(inner)
                    if keep(joined):
                        out.append(open_ch + joined + close_ch)
                    continue
            (inner if depth else out).append(ch)
        return "".join(out)

    name = strip(name, "(", ")", lambda inner: False)
    name = strip(name, "<", ">", lambda inner: len(inner) <= 20 and "<" not in inner)
    parts = [p for p in name.split("::") if p]
    return "::".join(parts[-2:]) if parts else "?"


class Node:
    __slots__ = ("count", "self_count", "children")

    def __init__(self):
        self.count = 0
        self.self_count = 0
        self.children = {}


def run_quiet(cmd, timeout):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                          universal_newlines=True, errors="replace")


def perf_samples(bench, bench_filter, min_time, frequency, workdir):
    """The main thread's call chains (root first) of one benchmark run, or
    None when perf cannot record."""
    if shutil.which("perf") is None:
        return None
    data = os.path.join(workdir, "perf.data")
    cmd = ["perf", "record", "-q", "-F", str(frequency), "--call-graph", "dwarf,16384", "-o", data, "--", bench,
           "--benchmark_filter=" + bench_filter, "--benchmark_min_time=%g" % min_time,
           "--benchmark_repetitions=1"]
    try:
        if run_quiet(cmd, 600).returncode != 0 or not os.path.exists(data):
            return None
        script = run_quiet(["perf", "script", "-i", data, "-F", "pid,tid,ip,sym,dso", "--no-inline"], 600)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if script.returncode != 0:
        return None
    samples, frames, main_thread = [], [], False
    for line in script.stdout.splitlines() + [""]:
        if not line.strip():
            if frames and main_thread:
                samples.append(list(reversed(frames)))
            frames, main_thread = [], False
            continue
        if not line.startswith("\t"):
            m = re.match(r"\s*(\d+)/(\d+)", line)
            main_thread = bool(m) and m.group(1) == m.group(2)
            continue
        m = re.match(r"\s*[0-9a-f]+\s+(.*?)\s+\(([^)]*)\)\s*$", line)
        if m:
            frames.append((m.group(1), m.group(2) == "[kernel.kallsyms]"))
    return samples


def call_tree(samples, focus):
    """The call tree below the focus function (its first frame in each
    sample), harness frames left out and kernel frames folded into one."""
    root = Node()
    for chain in samples:
        at = next((i for i, (sym, _) in enumerate(chain) if focus in sym), None)
        if at is None:
            continue
        node = root
        node.count += 1
        for sym, kernel in chain[at + 1:]:
            name = "[kernel]" if kernel else short(sym)
            if not kernel and HARNESS.match(name):
                continue
            node = node.children.setdefault(name, Node())
            node.count += 1
            if kernel:
                break
        node.self_count += 1
    return root


def heaviest(node):
    return max(node.children.items(), key=lambda nc: nc[1].count, default=(None, None))


def describe(root):
    """The call path that holds most of the time (each call on it holds at
    least half of its caller's samples; calls that only pass their time on
    left out), where it ends the time of that call's own code, and the
    other calls on or below that path that hold at least HOT_SHARE, as
    text."""
    total = root.count
    path, node = [], root
    while True:
        name, child = heaviest(node)
        if child is None or child.count < 0.5 * node.count or child.count < HOT_SHARE * total:
            break
        path.append((name, child, node))
        node = child
    shown, last = [], total
    for i, (name, child, _) in enumerate(path):
        if child.count < 0.95 * last or i == len(path) - 1:
            shown.append("%s %.0f%%" % (name, 100.0 * child.count / total))
            last = child.count
    if path and path[-1][0] != "[kernel]" and node.self_count >= HOT_SHARE * total:
        shown[-1] += " (its own code %.0f%%)" % (100.0 * node.self_count / total)
    on_path = {id(child) for _, child, _ in path}
    side = []
    for parent in [p for _, _, p in path] + [node]:
        for name, other in parent.children.items():
            if id(other) not in on_path and other.count >= HOT_SHARE * total:
                below, _ = heaviest(other)
                inner = other.children.get(below) if below else None
                text = "%s %.0f%%" % (name, 100.0 * other.count / total)
                if inner is not None and inner.count >= 0.5 * other.count and below != "[kernel]":
                    text += " (%s %.0f%%)" % (below, 100.0 * inner.count / total)
                side.append((other.count, text))
    side.sort(key=lambda s: -s[0])
    text = " > ".join(shown) if shown else "no call above %d %%" % (100 * HOT_SHARE)
    if side:
        text += "; besides: " + ", ".join(t for _, t in side[:3])
    return text


def callgrind_reason(bench, bench_filter, focus, workdir):
    if shutil.which("valgrind") is None or shutil.which("callgrind_annotate") is None:
        return None
    out = os.path.join(workdir, "callgrind.out")
    try:
        run = run_quiet(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, bench,
                         "--benchmark_filter=" + bench_filter, "--benchmark_min_time=0.01",
                         "--benchmark_repetitions=1"], 900)
        if run.returncode != 0 or not os.path.exists(out):
            return None
        text = run_quiet(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out], 600).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    rows = []
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(?:\S*:)?(.+?)(?: \[[^]]*\])?\s*$", line)
        if m:
            rows.append((int(m.group(1).replace(",", "")), m.group(2)))
    focus_cost = next((c for c, name in rows if focus in name), None)
    if not focus_cost:
        return None
    below = [(c, short(n)) for c, n in rows if c < 0.9 * focus_cost and not HARNESS.match(short(n))]
    shown, seen = [], set()
    for c, n in below:
        if n not in seen:
            seen.add(n)
            shown.append("%s %.0f%%" % (n, 100.0 * c / focus_cost))
        if len(shown) == 4:
            break
    return "callgrind, inclusive share of %s: %s" % (short(focus), ", ".join(shown))


def cpu_reason(bench, bench_filter, focus, min_time=1.0, frequency=999):
    """Where the time below focus goes in the benchmark(s) bench_filter
    selects (one repetition; sampled frequency times a second)."""
    with tempfile.TemporaryDirectory(prefix="jexprofile.") as workdir:
        samples = perf_samples(bench, bench_filter, min_time, frequency, workdir)
        if samples is None:
            return callgrind_reason(bench, bench_filter, focus, workdir)
        root = call_tree(samples, focus)
        if root.count == 0:
            return None
        return "perf, %d samples in %s: %s" % (root.count, short(focus), describe(root))


def human_bytes(text):
    return text.replace("K", " KB").replace("M", " MB").replace("G", " GB")


def heap_reason(bench, args):
    """The largest holders of memory at the peak of one jex_bench command."""
    if shutil.which("heaptrack") is None or shutil.which("heaptrack_print") is None:
        return None
    with tempfile.TemporaryDirectory(prefix="jexheap.") as workdir:
        out = os.path.join(workdir, "heap")
        try:
            if run_quiet(["heaptrack", "-o", out, bench] + list(args), 900).returncode != 0:
                return None
            data = next((os.path.join(workdir, f) for f in os.listdir(workdir) if f.startswith("heap")), None)
            if data is None:
                return None
            text = run_quiet(["heaptrack_print", "-f", data, "--print-peaks", "1", "--print-allocators", "0",
                              "--print-temporary", "0", "--print-leaks", "0", "--peak-limit", "4"], 600).stdout
        except (OSError, subprocess.TimeoutExpired):
            return None
    lines = text.splitlines()
    consumers = []
    i = 0
    while i < len(lines):
        m = re.match(r"^(\S+) peak memory consumed over (\d+) calls from$", lines[i])
        if not m or i + 1 >= len(lines):
            i += 1
            continue
        size, calls, where = m.group(1), int(m.group(2)), short(lines[i + 1])
        via = None
        j = i + 2
        while j < len(lines) and not re.match(r"^\S+ peak memory consumed", lines[j]):
            frame = lines[j].strip()
            if lines[j].startswith("    ") and not frame.startswith("in ") and via is None:
                name = short(frame)
                if not re.match(r"^(pugi|impl|std|__gnu_cxx|operator new|malloc)", name) and name != where:
                    via = name
            j += 1
        consumers.append("%s %s (%d allocations)%s" % (human_bytes(size), where, calls,
                                                         " via " + via if via else ""))
        i = j
    if not consumers:
        return None
    return "heaptrack, peak holders: " + "; ".join(consumers[:3])


def main(argv):
    if len(argv) >= 5 and argv[1] == "cpu":
        print(cpu_reason(argv[2], argv[3], argv[4], float(argv[5]) if len(argv) > 5 else 1.0))
        return 0
    if len(argv) >= 4 and argv[1] == "heap":
        print(heap_reason(argv[2], argv[3:]))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
