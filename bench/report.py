#!/usr/bin/env python3
"""Turns the benchmark results of one run into the table of figures
(printed), BENCHMARKS.md and the data file of the decoding plot.

usage: report.py TIMINGS_JSON MEMORY_TXT BENCHMARKS_MD DECODE_DAT [BROKER_TXT]
                 [--bench JEX_BENCH] [--profile-dir DIR]

Every figure is a ratio of two measurements of the same run. With --bench,
each missed goal gets a one-line reason from a profile of the library's side
of that figure (hotspots.py: perf, else callgrind; heaptrack for memory).
"""
import argparse
import datetime
import json
import os
import platform
import re
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hotspots  # noqa: E402

MIB = 2.0 ** 20


def load_timings(path):
    """Median real time (ms) of every benchmark, by its name without the
    iterations/repeats suffixes."""
    with open(path) as f:
        data = json.load(f)
    medians, runs = {}, {}
    for b in data["benchmarks"]:
        name = re.sub(r"/(min_time|iterations|repeats):[0-9.]+", "", b.get("run_name", b["name"]))
        if b.get("error_occurred"):
            medians[name] = None
            continue
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b["real_time"] * unit
        else:
            runs.setdefault(name, []).append(b["real_time"] * unit)
    for name, times in runs.items():
        medians.setdefault(name, statistics.median(times))
    return medians, data.get("context", {})


def load_memory(path):
    out = {}
    if not os.path.exists(path):
        return out
    for line in open(path):
        fields = dict(kv.split("=", 1) for kv in line.split() if "=" in kv)
        if "kind" in fields and "entries" in fields:
            out[(fields["kind"], int(fields["n"]))] = {
                "entries": int(fields["entries"]), "reply": int(fields["reply_bytes"]) / MIB,
                "before": int(fields["peak_before_kib"]) / 1024.0, "peak": int(fields["peak_after_kib"]) / 1024.0}
    return out


class Figures:
    """The figures of the run, each with its goal (None: reported only)."""

    def __init__(self):
        self.rows = []  # dicts: section, name, value, goal, at_least, detail, profile

    def add(self, section, name, a, b, goal=None, detail="", at_least=False, profile=None, reason=None):
        value = a / b if a is not None and b not in (None, 0) else None
        met = None
        if goal is not None:
            met = value is not None and (value >= goal if at_least else value <= goal)
        self.rows.append(dict(section=section, name=name, value=value, goal=goal, at_least=at_least, met=met,
                              detail=detail if value is not None else "not measured", profile=profile,
                              reason=reason))

    def goal_text(self, row, markdown):
        if row["goal"] is None:
            return "—" if markdown else "-"
        sign = (">=" if row["at_least"] else "<=")
        if markdown:
            sign = "≥" if row["at_least"] else "≤"
        return "%s %g" % (sign, row["goal"])

    @staticmethod
    def result_text(row, markdown):
        if row["met"] is None:
            return "reported"
        if row["met"]:
            return "met"
        return "**missed**" if markdown else "MISSED"


def ms(x):
    return "%.1f ms" % x if x is not None else "n/a"


def per_entry_us(t, n):
    return t * 1000.0 / n if t is not None else None


def us(x):
    return "%.2f µs" % x if x is not None else "n/a"


def git_commit(root):
    try:
        out = subprocess.run(["git", "-C", root, "log", "-1", "--format=%h %ad", "--date=short", "--", "jex"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True)
        dirty = subprocess.run(["git", "-C", root, "status", "--porcelain", "--untracked-files=no", "--", "jex"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True)
        text = out.stdout.strip()
        return text + (" with changes to jex/ not committed" if dirty.stdout.strip() else "") if text else None
    except OSError:
        return None


def package_version(name):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, universal_newlines=True)
        return out.stdout.strip() or None
    except OSError:
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("timings")
    parser.add_argument("memory")
    parser.add_argument("markdown")
    parser.add_argument("decode_dat")
    parser.add_argument("broker", nargs="?")
    parser.add_argument("--bench", help="jex_bench, to profile the missed goals")
    parser.add_argument("--profile-dir", help="where reply files for the heap profile may be written")
    args = parser.parse_args()

    t, context = load_timings(args.timings)
    mem = load_memory(args.memory)
    have_gsoap = any(k.startswith("BM_Gsoap_") for k in t)
    f = Figures()
    G = lambda name: t.get(name)  # noqa: E731

    # ---- the library beside gSOAP --------------------------------------------
    peer = "Library and gSOAP"
    for n in (10000, 100000):
        lib, gs = G("BM_ListDecode_Library<JobInfo>/%d" % n), G("BM_Gsoap_ListDecode<JobInfo>/%d" % n)
        f.add(peer, "ListJobsInfo decode, library ÷ gSOAP per entry, %s entries" % format(n, ","), lib, gs, 0.5,
              "%s / %s per entry" % (us(per_entry_us(lib, n)), us(per_entry_us(gs, n))),
              profile=("cpu", "BM_ListDecode_Library<JobInfo>/10000$", "decodeThroughLibrary"))
    lm, gm = mem.get(("JobInfo", 100000)), mem.get(("gsoap:JobInfo", 100000))
    f.add(peer, "ListJobsInfo decode of 100,000 entries, peak RSS library ÷ gSOAP",
          lm["peak"] if lm else None, gm["peak"] if gm else None, 3,
          "%.0f MiB / %.0f MiB (the decode adds %.0f / %.0f MiB to replies of %.0f / %.0f MiB)"
          % (lm["peak"], gm["peak"], lm["peak"] - lm["before"], gm["peak"] - gm["before"], lm["reply"], gm["reply"])
          if lm and gm else "", profile=("heap", "JobInfo", 10000))
    # jex::Client reads the same replies straight into plain values.
    for n, goal in ((10000, 0.25), (100000, 0.35)):
        cl, gs = G("BM_ListDecode_Client<JobInfo>/%d" % n), G("BM_Gsoap_ListDecode<JobInfo>/%d" % n)
        f.add(peer, "ListJobsInfo decode, jex::Client ÷ gSOAP per entry, %s entries" % format(n, ","), cl, gs, goal,
              "%s / %s per entry" % (us(per_entry_us(cl, n)), us(per_entry_us(gs, n))),
              profile=("cpu", "BM_ListDecode_Client<JobInfo>/%d$" % n, "decodeThroughClient"))
    cm = mem.get(("client:JobInfo", 100000))
    f.add(peer, "ListJobsInfo decode of 100,000 entries, peak RSS jex::Client ÷ gSOAP",
          cm["peak"] if cm else None, gm["peak"] if gm else None, 1.5,
          "%.0f MiB / %.0f MiB (the decode adds %.0f / %.0f MiB)"
          % (cm["peak"], gm["peak"], cm["peak"] - cm["before"], gm["peak"] - gm["before"]) if cm and gm else "")
    f.add(peer, "ListJobsInfo decode of 100,000 entries, peak RSS jex::Client ÷ the record classes",
          cm["peak"] if cm else None, lm["peak"] if lm else None, None,
          "%.0f MiB / %.0f MiB" % (cm["peak"], lm["peak"]) if cm and lm else "")
    for n in (1000, 10000):
        e, w = G("BM_Writer_SubmitJob_Encode/%d" % n), G("BM_Writer_SubmitJob_WriterAlone/%d" % n)
        goal = 1.5 if n == 10000 else 3
        f.add(peer, "SubmitJob with %s parameters, Encode ÷ writer alone" % format(n, ","), e, w, goal,
              "%s / %s" % (ms(e), ms(w)),
              profile=("cpu", "BM_Writer_SubmitJob_Encode/%d$" % n, "SOAP_Message::Encode"))
    for n in (1000, 10000):
        e, g = G("BM_Writer_SubmitJob_Encode/%d" % n), G("BM_Gsoap_SubmitJob_Encode/%d" % n)
        f.add(peer, "SubmitJob with %s parameters, Encode ÷ gSOAP's encode" % format(n, ","), e, g, None,
              "%s / %s" % (ms(e), ms(g)))
    lib, raw = G("BM_RoundTrip_Library"), G("BM_RoundTrip_RawSocket")
    f.add(peer, "Heartbeat round trip, library ÷ raw socket client", lib, raw, 1.3,
          "%.1f µs / %.1f µs" % (lib * 1e3, raw * 1e3) if lib and raw else "",
          profile=("cpu", "BM_RoundTrip_Library", "BrokerProxy::Heartbeat"))
    lib, gs = G("BM_ListDecode_Library<JobInfo>/1000"), G("BM_Gsoap_ListDecode<JobInfo>/1000")
    f.add(peer, "ListJobsInfo decode, library ÷ gSOAP per entry, 1,000 entries", lib, gs, None,
          "%s / %s per entry" % (us(per_entry_us(lib, 1000)), us(per_entry_us(gs, 1000))))

    # ---- growth ---------------------------------------------------------------
    growth = "Linear growth"

    def grow(name, bench, focus, label="100,000 ÷ 10,000", small=10000, large=100000):
        a, b = G("%s/%d" % (bench, large)), G("%s/%d" % (bench, small))
        f.add(growth, "%s, %s" % (name, label), a, b, 12, "%s / %s" % (ms(a), ms(b)),
              profile=("cpu", "%s/%d$" % (bench, large), focus))

    grow("ListJobsInfo decode (JobInfo list)", "BM_ListDecode_Library<JobInfo>", "decodeThroughLibrary")
    grow("ListJobs decode (100,000 JobID entries side by side)", "BM_ListDecode_Library<JobID>",
         "decodeThroughLibrary")
    grow("ListJobs decode, entries by reference", "BM_ListDecode_References<JobID>", "decodeThroughLibrary")
    grow("GetJobInfo decode, a record with 100,000 extra members", "BM_RecordDecode_Members",
         "decodeRecordThroughLibrary")
    grow("GetJobInfo decode, a record with 100,000 attributes", "BM_RecordDecode_Attributes",
         "decodeRecordThroughLibrary")
    l10, l100 = mem.get(("JobInfo", 10000)), mem.get(("JobInfo", 100000))
    f.add(growth, "ListJobsInfo decode, memory the decode adds, 100,000 ÷ 10,000",
          l100["peak"] - l100["before"] if l100 else None, l10["peak"] - l10["before"] if l10 else None, 12,
          "%.0f MiB / %.0f MiB" % (l100["peak"] - l100["before"], l10["peak"] - l10["before"]) if l10 and l100
          else "", profile=("heap", "JobInfo", 100000))
    grow("JobID list Encode", "BM_Writer_Encode", "SOAP_Message::Encode", "10,000 ÷ 1,000", 1000, 10000)
    grow("SubmitJob Encode", "BM_Writer_SubmitJob_Encode", "SOAP_Message::Encode", "10,000 ÷ 1,000", 1000, 10000)
    # The same growth of what the library builds on, for comparison.
    for name, bench in (("gSOAP's ListJobsInfo decode", "BM_Gsoap_ListDecode<JobInfo>"),
                        ("plain parses of the JobInfo list", "BM_ListDecode_PlainParse<JobInfo>"),
                        ("plain parses of the JobID list", "BM_ListDecode_PlainParse<JobID>"),
                        ("plain parse of the record with extra members", "BM_RecordDecode_PlainParse_Members"),
                        ("plain parse of the record with attributes", "BM_RecordDecode_PlainParse_Attributes")):
        a, b = G(bench + "/100000"), G(bench + "/10000")
        if a is not None or b is not None:
            f.add(growth, "For comparison: %s, 100,000 ÷ 10,000" % name, a, b, None, "%s / %s" % (ms(a), ms(b)))

    # ---- the library against its own floors ------------------------------------
    own = "Library against its parser and writer"
    for kind in ("JobInfo", "JobID"):
        a, p = G("BM_ListDecode_Library<%s>/10000" % kind), G("BM_ListDecode_PlainParse<%s>/10000" % kind)
        f.add(own, "%s list decode ÷ plain parses of its texts, 10,000 entries" % kind, a, p, 3,
              "%s / %s" % (ms(a), ms(p)),
              profile=("cpu", "BM_ListDecode_Library<%s>/10000$" % kind, "decodeThroughLibrary"))
    for n in (1000, 10000):
        e, w = G("BM_Writer_Encode/%d" % n), G("BM_Writer_WriterAlone/%d" % n)
        f.add(own, "JobID list Encode ÷ writer alone, %s entries" % format(n, ","), e, w, 3,
              "%s / %s" % (ms(e), ms(w)), profile=("cpu", "BM_Writer_Encode/%d$" % n, "SOAP_Message::Encode"))

    # ---- the broker -------------------------------------------------------------
    broker = {}
    if args.broker and os.path.exists(args.broker):
        for line in open(args.broker):
            if "=" in line:
                k, v = line.rstrip("\n").split("=", 1)
                broker[k] = v
    if broker:
        num = lambda k: float(broker[k])  # noqa: E731
        sec = "Broker"
        own_part = num("H_us") - num("B_us") - num("H_broker_us")
        f.add(sec, "Broker: Heartbeat H ÷ raw fixed reply B", num("H_us"), num("B_us"), 2,
              "%.1f µs (the broker's own %.1f µs) / %.1f µs" % (num("H_us"), num("H_broker_us"), num("B_us")),
              reason="H - B = %.0f µs, of which the broker's own handling of the request (its log `ms`) is %.0f µs"
                     " and the client library's side of the round trip the other %.0f µs; H ≤ 2 B needs"
                     " H - B ≤ B = %.0f µs." % (num("H_us") - num("B_us"), num("H_broker_us"), own_part,
                                                  num("B_us")))
        cores = int(broker["cores"])
        f.add(sec, "Broker: throughput T8 ÷ T1 (%d cores)" % cores, num("T8"), num("T1"), 3 if cores >= 4 else 1.5,
              "%.0f/s / %.0f/s" % (num("T8"), num("T1")), at_least=True)
        f.add(sec, "Broker: ListJobsInfo of 10,000 L ÷ (10,000 × GetJobInfo G)", num("L_ms"),
              10000 * num("G_us") / 1000, 0.25, "%.1f ms / (10,000 × %.1f µs)" % (num("L_ms"), num("G_us")))
        f.add(sec, "Broker: its own share of L (log ms) ÷ L", num("Lbroker_ms"), num("L_ms"), 0.5,
              "%.1f ms / %.1f ms" % (num("Lbroker_ms"), num("L_ms")))

    # ---- calls (bench/CallsBench.cpp): the trace hook, TLS and threads -------------
    calls = "Calls"
    plain, traced = G("BM_Calls_Heartbeat"), G("BM_Calls_HeartbeatTraced")
    texts, tls = G("BM_Calls_TraceTexts"), G("BM_Calls_HeartbeatTls")
    f.add(calls, "Heartbeat with a trace hook ÷ without", traced, plain, None,
          "%.1f µs / %.1f µs; the hook's texts alone %s" % (traced * 1e3, plain * 1e3, us(texts * 1e3 if texts else None))
          if traced and plain else "")
    f.add(calls, "TLS Heartbeat ÷ plain Heartbeat", tls, plain, None,
          "%.1f µs / %.1f µs" % (tls * 1e3, plain * 1e3) if tls and plain else "")
    scale = {}
    for bench in ("BM_Calls_Threads", "BM_Calls_RawThreads", "BM_Calls_EnvelopeThreads"):
        # The time of one call with all threads together: calls per second
        # are its inverse.
        scale[bench] = (G(bench + "/real_time/threads:1"), G(bench + "/real_time/threads:8"))
    raw1, raw8 = scale["BM_Calls_RawThreads"]
    env1, env8 = scale["BM_Calls_EnvelopeThreads"]
    why = ("Raw-socket exchanges with the same server on this machine scale %.2f times and the library's envelope"
           " work alone %.2f times: the loopback connections, not the library, set the bound." % (raw1 / raw8, env1 / env8)
           if raw1 and raw8 and env1 and env8 else None)
    for label, bench, goal in (("calls", "BM_Calls_Threads", 5), ("raw-socket exchanges", "BM_Calls_RawThreads", None),
                               ("envelope work (no network)", "BM_Calls_EnvelopeThreads", None)):
        one, eight = scale[bench]
        f.add(calls, "8-thread %s per second ÷ 1-thread" % label, one, eight, goal,
              "%.0f/s / %.0f/s" % (1e3 / eight, 1e3 / one) if one and eight else "", at_least=True,
              reason=why if goal else None)
    # ---- end of the calls' figures ----------------------------------------------

    # ---- reasons for the missed goals ---------------------------------------------
    if args.bench:
        done = {}
        for row in f.rows:
            if row["met"] is not False or not row["profile"] or row["reason"]:
                continue
            spec = row["profile"]
            if spec not in done:
                print("report: profiling for %s ..." % row["name"], flush=True)
                done[spec] = profile(args.bench, spec, args.profile_dir)
            row["reason"] = done[spec] or "no profiler could run (perf, valgrind, heaptrack)"

    # ---- printed table --------------------------------------------------------------
    width = max(len(r["name"]) for r in f.rows)
    print()
    print("%-*s  %7s  %7s  %-8s  %s" % (width, "figure", "value", "goal", "result", "measured"))
    for r in f.rows:
        print("%-*s  %7s  %7s  %-8s  %s" % (width, r["name"], "%.2f" % r["value"] if r["value"] is not None else "n/a",
                                            f.goal_text(r, False), f.result_text(r, False), r["detail"]))
    missed = [r for r in f.rows if r["met"] is False]
    if missed:
        print()
        print("missed goals:")
        for r in missed:
            print("  %s: %s%s" % (r["name"], "%.2f" % r["value"] if r["value"] is not None else "not measured",
                                  " - " + r["reason"] if r["reason"] else ""))

    # ---- plot data ---------------------------------------------------------------------
    series = [("JobInfo, library", "BM_ListDecode_Library<JobInfo>"),
              ("JobInfo, gSOAP", "BM_Gsoap_ListDecode<JobInfo>"),
              ("JobInfo, plain parses", "BM_ListDecode_PlainParse<JobInfo>"),
              ("JobID, library", "BM_ListDecode_Library<JobID>"),
              ("JobID, plain parses", "BM_ListDecode_PlainParse<JobID>")]
    sizes = (1000, 10000, 100000)
    with open(args.decode_dat, "w") as out:
        blocks = []
        for title, bench in series:
            values = [(n, G("%s/%d" % (bench, n))) for n in sizes]
            if all(v is None for _, v in values):
                continue
            blocks.append('"%s" "ms"\n' % title + "".join("%d %s\n" % (n, v if v else "NaN") for n, v in values))
        out.write("\n\n".join(blocks))

    write_markdown(args, f, t, mem, context, broker, have_gsoap)
    return 0


def profile(bench, spec, profile_dir):
    kind = spec[0]
    if kind == "cpu":
        _, bench_filter, focus = spec
        # A benchmark of seconds per iteration gets fewer samples a second.
        slow = "JobInfo>/100000" in bench_filter
        return hotspots.cpu_reason(bench, bench_filter, focus, frequency=199 if slow else 999)
    _, cls, n = spec
    import tempfile
    with tempfile.TemporaryDirectory(prefix="jexreply.", dir=profile_dir) as d:
        reply = os.path.join(d, "reply.xml")
        if subprocess.run([bench, "--write-list-reply", cls, str(n), reply]).returncode != 0:
            return None
        text = hotspots.heap_reason(bench, ["--peak-memory", cls, reply])
    return text and "at %s entries, %s" % (format(n, ","), text)


def write_markdown(args, f, t, mem, context, broker, have_gsoap):
    G = lambda name: t.get(name)  # noqa: E731
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    commit = git_commit(root)
    gsoap = package_version("libgsoap-dev")
    pugixml = package_version("libpugixml-dev")
    lines = [
        "# Benchmarks",
        "",
        "Figures of the latest `./run bench` (%s, %s, %s CPUs, load %s)%s. Each figure is a ratio of two"
        " measurements taken in the same run (medians of repeated runs, interleaved), so it holds on a noisy"
        " machine. Versions: pugixml %s, gSOAP %s."
        % (now, platform.machine(), context.get("num_cpus", "?"),
           ", ".join("%.2f" % x for x in context.get("load_avg", [])),
           ", the library (jex/) as of commit %s" % commit if commit else "", pugixml or "?",
           gsoap if have_gsoap else "not built (no soapcpp2 or libgsoap++)"),
        "",
    ]
    met = [r for r in f.rows if r["met"] is True]
    missed = [r for r in f.rows if r["met"] is False]
    lines.append("**%d of %d goals met.** %s" % (
        len(met), len(met) + len(missed),
        "Missed: " + "; ".join("%s (%s, goal %s)" % (r["name"], "%.2f" % r["value"] if r["value"] is not None
                                                      else "not measured", f.goal_text(r, True)) for r in missed)
        + "." if missed else "Every goal is met."))
    lines.append("")
    section = None
    for i, r in enumerate(f.rows):
        if r["section"] != section:
            section = r["section"]
            lines += ["## %s" % section, "", "| figure | value | goal | result | measured |", "|---|---:|---:|---|---|"]
        lines.append("| %s | %s | %s | %s | %s |" % (
            r["name"], "%.2f" % r["value"] if r["value"] is not None else "n/a", f.goal_text(r, True),
            f.result_text(r, True), r["detail"]))
        if i + 1 == len(f.rows) or f.rows[i + 1]["section"] != section:
            lines.append("")
    if missed:
        lines += ["## Why the missed goals are missed", "",
                  "From a profile of the library's side of each figure, taken after the run (perf: the heaviest"
                  " call path below the named function with each call's share of its samples, calls that pass"
                  " their time on left out, then other heavy calls on that path; heaptrack: the allocation sites"
                  " holding the most memory at the peak).", ""]
        for r in missed:
            lines.append("- **%s: %s** (goal %s). %s" % (
                r["name"], "%.2f" % r["value"] if r["value"] is not None else "not measured", f.goal_text(r, True),
                r["reason"] or ("Not profiled (`./run bench` profiles it)." if r["profile"] else
                                "A broker figure: see bench/BrokerBench.cpp.")))
        lines.append("")

    # List decoding, per entry.
    lines += ["## List decoding", "", "![decode time against entries](BENCHMARKS_decode.svg)", "",
              "| entries | library JobInfo | gSOAP JobInfo | plain parses JobInfo | library JobID | plain parses JobID |"
              " by reference JobID |", "|---:|---:|---:|---:|---:|---:|---:|"]
    for n in (1000, 10000, 100000):
        cells = [G("%s/%d" % (b, n)) for b in ("BM_ListDecode_Library<JobInfo>", "BM_Gsoap_ListDecode<JobInfo>",
                                               "BM_ListDecode_PlainParse<JobInfo>", "BM_ListDecode_Library<JobID>",
                                               "BM_ListDecode_PlainParse<JobID>", "BM_ListDecode_References<JobID>")]
        lines.append("| %s | %s |" % (format(n, ","), " | ".join(
            "%.1f ms (%s)" % (c, us(per_entry_us(c, n))) if c is not None else "n/a" for c in cells)))
    lines += ["", "Time per reply, and per entry in brackets."]
    sizes_line = []
    for label, kind in (("the library's form", "JobInfo"), ("gSOAP's", "gsoap:JobInfo")):
        m = mem.get((kind, 10000))
        if m:
            sizes_line.append("%.0f bytes in %s" % (m["reply"] * MIB / 10000, label))
    if sizes_line:
        lines[-1] += " A JobInfo entry takes %s of reply text." % " and ".join(sizes_line)
    lines.append("")

    enc = [(n, G("BM_Gsoap_ListEncode<JobInfo>/%d" % n)) for n in (1000, 10000, 100000)]
    if any(v for _, v in enc):
        lines += ["gSOAP's encode of the same records: " + ", ".join(
            "%s entries %s (%s per entry)" % (format(n, ","), ms(v), us(per_entry_us(v, n))) for n, v in enc) + ".",
            ""]

    lines += ["| entries | class | library: reply | peak RSS | decode adds | gSOAP: reply | peak RSS | decode adds |",
              "|---:|---|---:|---:|---:|---:|---:|---:|"]
    for kind in ("JobInfo", "JobID"):
        for n in (1000, 10000, 100000):
            m, g = mem.get((kind, n)), mem.get(("gsoap:" + kind, n))
            if not m and not g:
                continue
            cell = lambda x: ("%.1f MiB | %.1f MiB | %.1f MiB" % (x["reply"], x["peak"], x["peak"] - x["before"])  # noqa: E731
                              if x else "— | — | —")
            lines.append("| %s | %s | %s | %s |" % (format(n, ","), kind, cell(m), cell(g)))
    lines += ["", "Peak RSS: the peak resident size of a fresh process that holds the reply text and decodes it"
              " once; decode adds: that peak less the peak before the decode.", ""]

    lines += ["## Records with many siblings and attributes", "", "| extra | members | attributes |", "|---:|---:|---:|"]
    for n in (1000, 10000, 100000):
        lines.append("| %s | %s | %s |" % (format(n, ","), ms(G("BM_RecordDecode_Members/%d" % n)),
                                           ms(G("BM_RecordDecode_Attributes/%d" % n))))
    lines += [""]

    lines += [
        "## What is measured",
        "",
        "- The timings: medians of the repetitions of `jex_bench` (Google Benchmark, real time), run in random"
        " interleaved order, each repetition at least 0.3 s long (the round trips 1 s), except the 100,000-entry"
        " JobInfo replies, which are decoded once per repetition. Every decoding benchmark decodes (or parses)"
        " its reply once before it is timed, the library's and gSOAP's alike.",
        "- The records: list replies of N entries cycle through 64 distinct job records of bench/JobSamples.cpp"
        " (identifiers, host and user names, four dates, a Base64 job name, a status detail with an `&`, some"
        " empty texts). The library's replies are written by its own encoder as a broker sends them (the list"
        " document in the CDATA section of the `JobInfosAsString` member of `ns2:ListJobsInfoResponse`, then the"
        " result); gSOAP's are the same records as a document/literal SOAP 1.1 `ns:ListJobsInfoResponse` whose"
        " `JobInfo` elements sit side by side, written by gSOAP.",
        "- Library decode: from the reply body as the HTTP exchange returns it, the steps a list call runs"
        " (bench/ListReplies.cpp): the bytes parsed, the fault check, the list member's CDATA document parsed"
        " and its entries decoded into new objects, the result read, the message released; then the entries"
        " freed as the caller frees them. The untimed first decode of each reply of up to 10,000 entries is"
        " compared entry by entry with the records written.",
        "- gSOAP decode (bench/GsoapPeer.cpp, classes generated by soapcpp2 from bench/gsoap/JexPeer.h at build"
        " time): the calls of a generated client's receive path from memory (no HTTP header), default mode,"
        " UTF-8 strings, into the generated classes (numbers and flags converted, the job name decoded from"
        " Base64, dates kept as text); then the response and gSOAP's own allocations freed. The untimed first"
        " decode is compared record by record. gSOAP's encode writes the same records in one pass into a string (as"
        " with `SOAP_IO_STORE`).",
        "- Plain parses: pugixml parsing the envelope and the CDATA document and walking each once, nothing"
        " decoded: the floor of the library's decode.",
        "- SubmitJob: the request with a job description and N text parameters (values Base64-coded), through"
        " `SOAP_Message::Encode` (the list CDATA-wrapped); the writer alone writes an already built document of"
        " the same envelope with the list in place; gSOAP's encode writes its `ns:SubmitJobRequest` of the same"
        " records.",
        "- Heartbeat round trip: through `BrokerProxy` against a local server, beside a raw-socket client sending"
        " the identical request bytes over a fresh TCP connection and reading the identical reply.",
        "- Records with many siblings and attributes: the `GetJobInfo` reply whose `ns2:JobInfo` element holds N"
        " extra member elements before its members (every member lookup passes them) or N attributes before its"
        " `s:id`, decoded as the call does and compared with the record written.",
        "",
    ]
    if broker:
        lines += ["## The broker", "",
                  "`jex_broker_bench` (bench/BrokerBench.cpp) runs jexbroker (built with `-DJEXBROKER_BENCH=ON`) on"
                  " 127.0.0.1 with `--db :memory:`: H is the median `Heartbeat` round trip through the library"
                  " (2,000 calls after 200 warm-up), B the median round trip of the same request bytes from a"
                  " raw-socket client to the endpoint that answers a fixed 400-byte reply (a fresh TCP connection"
                  " each); T1 and T8 are `Heartbeat` calls per second from 1 and from 8 client processes over 10 s;"
                  " L is `ListJobsInfo` of 10,000 jobs decoded into the OUT vector (median of 5), G the median"
                  " `GetJobInfo` round trip, and the broker's share the median `ms` of its log lines for those"
                  " calls.", "",
                  "F, H with a database file (`synchronous=FULL`): **%.1f µs** on %s (reported, not judged)."
                  % (float(broker["F_us"]), broker.get("disk", "unknown disk")), ""]
    with open(args.markdown, "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
