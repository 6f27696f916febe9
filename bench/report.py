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
    """The commit measured: the one checked out (HEAD), with its date, and a
    note when the measured folders hold changes not committed."""
    try:
        out = subprocess.run(["git", "-C", root, "log", "-1", "--format=%h %ad", "--date=short", "HEAD"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True)
        dirty = subprocess.run(["git", "-C", root, "status", "--porcelain", "--untracked-files=no", "--",
                                "jex", "broker", "bench"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True)
        text = out.stdout.strip()
        if not text:
            return None
        return text + (" with changes to jex/, broker/ or bench/ not committed" if dirty.stdout.strip() else "")
    except OSError:
        return None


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
        " machine. Versions: pugixml %s, gSOAP %s. (Google Benchmark's \"Library was built as DEBUG\" warning"
        " is about Debian's build of Google Benchmark itself, made without NDEBUG; the code measured is built"
        " Release.)"
        % (now, platform.machine(), context.get("num_cpus", "?"),
           ", ".join("%.2f" % x for x in context.get("load_avg", [])),
           ", measured at commit %s" % commit if commit else "", pugixml or "?",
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
