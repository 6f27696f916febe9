#!/usr/bin/env python3
"""Turns the benchmark timings and peak-memory lines into the table of
figures (printed), BENCHMARKS.md and the data file of the decoding plot.

usage: report.py TIMINGS_JSON MEMORY_TXT BENCHMARKS_MD DECODE_DAT [BROKER_TXT]
"""
import datetime
import json
import os
import platform
import re
import sys


def medians(path):
    """Median real time (ms) of every benchmark run, by run name."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        out[b["run_name"]] = b["real_time"] * unit
    return out, data.get("context", {})


def find(times, prefix, arg=None):
    for name, t in times.items():
        base = re.sub(r"/(min_time|iterations|repeats):[0-9.]+", "", name)
        if arg is None and base == prefix:
            return t
        if arg is not None and base == "%s/%d" % (prefix, arg):
            return t
    return None


def memory(path):
    rows = []
    for line in open(path):
        fields = dict(kv.split("=", 1) for kv in line.split())
        rows.append(fields)
    return rows


def main():
    timings, memory_txt, md_path, dat_path = sys.argv[1:5]
    broker_txt = sys.argv[5] if len(sys.argv) > 5 else None
    t, context = medians(timings)
    figures = []  # (figure, value, goal text, met)

    def ratio(name, a, b, goal, detail, at_least=False):
        sign = ">=" if at_least else "<="
        if a is None or b is None:
            figures.append((name, None, "%s %g" % (sign, goal), False, detail))
            return
        r = a / b
        figures.append((name, r, "%s %g" % (sign, goal), r >= goal if at_least else r <= goal, detail))

    lib = find(t, "BM_RoundTrip_Library")
    raw = find(t, "BM_RoundTrip_RawSocket")
    ratio("Round trip: Heartbeat library / raw socket", lib, raw, 1.5,
          "%.1f us / %.1f us" % (lib * 1e3, raw * 1e3) if lib and raw else "")

    for n in (1000, 10000):
        e = find(t, "BM_Writer_Encode", n)
        w = find(t, "BM_Writer_WriterAlone", n)
        ratio("Writer: Encode / writer alone, %d JobID" % n, e, w, 3,
              "%.2f ms / %.3f ms" % (e, w) if e and w else "")
    e1, e10 = find(t, "BM_Writer_Encode", 1000), find(t, "BM_Writer_Encode", 10000)
    ratio("Writer: growth, Encode 10,000 / 1,000", e10, e1, 12, "%.2f ms / %.2f ms" % (e10, e1) if e1 and e10 else "")
    for n in (1000, 10000):
        e = find(t, "BM_Writer_SubmitJob_Encode", n)
        w = find(t, "BM_Writer_SubmitJob_WriterAlone", n)
        ratio("Large requests: SubmitJob Encode / writer alone, %d parameters" % n, e, w, 3,
              "%.2f ms / %.3f ms" % (e, w) if e and w else "")
    s1, s10 = find(t, "BM_Writer_SubmitJob_Encode", 1000), find(t, "BM_Writer_SubmitJob_Encode", 10000)
    ratio("Large requests: growth, SubmitJob Encode 10,000 / 1,000", s10, s1, 12,
          "%.2f ms / %.2f ms" % (s10, s1) if s1 and s10 else "")

    kinds = sorted({m.group(1) for m in (re.match(r"BM_ListDecode_Library<(\w+)>/", k) for k in t) if m})
    decode_rows = {}
    for kind in kinds:
        rows = []
        for n in (1000, 10000, 100000):
            a = find(t, "BM_ListDecode_Library<%s>" % kind, n)
            p = find(t, "BM_ListDecode_PlainParse<%s>" % kind, n)
            rows.append((n, a, p))
        decode_rows[kind] = rows
        a10, p10 = rows[1][1], rows[1][2]
        ratio("List decoding <%s>: library / plain parses, 10,000" % kind, a10, p10, 3,
              "%.1f ms / %.1f ms" % (a10, p10) if a10 and p10 else "")
        a100 = rows[2][1]
        ratio("List decoding <%s>: growth 100,000 / 10,000" % kind, a100, a10, 12,
              "%.1f ms / %.1f ms" % (a100, a10) if a100 and a10 else "")
    r1 = find(t, "BM_ListDecode_References<JobID>", 1000)
    r10 = find(t, "BM_ListDecode_References<JobID>", 10000)
    ratio("List decoding, entries by reference: growth 10,000 / 1,000", r10, r1, 12,
          "%.1f ms / %.1f ms" % (r10, r1) if r1 and r10 else "")

    mem = memory(memory_txt)

    broker = {}
    if broker_txt and os.path.exists(broker_txt):
        for line in open(broker_txt):
            if "=" in line:
                k, v = line.rstrip("\n").split("=", 1)
                broker[k] = v
    if broker:
        num = lambda k: float(broker[k])
        ratio("Broker: Heartbeat H / raw fixed reply B", num("H_us"), num("B_us"), 2,
              "%.1f us (the broker's own %.1f us) / %.1f us" % (num("H_us"), num("H_broker_us"), num("B_us")))
        cores = int(broker["cores"])
        ratio("Broker: throughput T8 / T1 (%d cores)" % cores, num("T8"), num("T1"), 3 if cores >= 4 else 1.5,
              "%.0f/s / %.0f/s" % (num("T8"), num("T1")), at_least=True)
        ratio("Broker: ListJobsInfo of 10,000 L / (10,000 x GetJobInfo G)", num("L_ms"), 10000 * num("G_us") / 1000,
              0.25, "%.1f ms / (10,000 x %.1f us)" % (num("L_ms"), num("G_us")))
        ratio("Broker: its own share of L (log ms) / L", num("Lbroker_ms"), num("L_ms"), 0.5,
              "%.1f ms / %.1f ms" % (num("Lbroker_ms"), num("L_ms")))

    # ---- Calls (bench/CallsBench.cpp): the trace hook, TLS and threads ----
    def calls_time(name, threads=None):
        """Median real time (ms) of a BM_Calls_* run; with threads, of its
        threads:N run (the time of one call, all threads together)."""
        for run, value in t.items():
            base = re.sub(r"/(min_time|iterations|repeats):[0-9.]+", "", run).replace("/real_time", "")
            if base == (name if threads is None else "%s/threads:%d" % (name, threads)):
                return value
        return None

    def reported(name, a, b, detail):
        figures.append((name, a / b if a and b else None, "(reported)", True, detail))

    c_plain, c_traced = calls_time("BM_Calls_Heartbeat"), calls_time("BM_Calls_HeartbeatTraced")
    c_tls = calls_time("BM_Calls_HeartbeatTls")
    c_texts = calls_time("BM_Calls_TraceTexts")
    reported("Calls: Heartbeat with a trace hook / without", c_traced, c_plain,
             ("%.1f us / %.1f us; the hook's texts alone %.2f us" % (c_traced * 1e3, c_plain * 1e3, c_texts * 1e3)
              if c_traced and c_plain and c_texts else ""))
    reported("Calls: TLS Heartbeat / plain Heartbeat", c_tls, c_plain,
             "%.1f us / %.1f us" % (c_tls * 1e3, c_plain * 1e3) if c_tls and c_plain else "")
    for label, name in (("calls", "BM_Calls_Threads"), ("raw-socket exchanges", "BM_Calls_RawThreads"),
                        ("envelope work", "BM_Calls_EnvelopeThreads")):
        one, eight = calls_time(name, 1), calls_time(name, 8)
        detail = "%.0f/s / %.0f/s" % (1e3 / eight, 1e3 / one) if one and eight else ""
        if name == "BM_Calls_Threads":
            ratio("Calls: 8-thread %s per second / 1-thread" % label, one, eight, 5, detail, at_least=True)
        else:
            reported("Calls: 8-thread %s per second / 1-thread" % label, one, eight, detail)
    # ---- end of the calls' figures ----

    # Printed table.
    width = max(len(f[0]) for f in figures)
    print()
    print("%-*s  %7s  %6s  %-6s  %s" % (width, "figure", "value", "goal", "result", "timings"))
    for name, value, goal, met, detail in figures:
        v = "%.2f" % value if value is not None else "n/a"
        print("%-*s  %7s  %6s  %-6s  %s" % (width, name, v, goal, "met" if met else "MISSED", detail))
    print()
    print("Peak memory of decoding one list reply (fresh process):")
    for m in mem:
        print("  %-8s %7s entries  reply %6.1f MiB  peak +%7.1f MiB  (process peak %.1f MiB)" % (
            m["kind"], m["entries"], int(m["reply_bytes"]) / 2**20,
            (int(m["peak_after_kib"]) - int(m["peak_before_kib"])) / 1024, int(m["peak_after_kib"]) / 1024))

    # Plot data: one block per entry class.
    with open(dat_path, "w") as f:
        for i, kind in enumerate(kinds):
            if i:
                f.write("\n\n")
            f.write('"%s" "library" "plain"\n' % kind)
            for n, a, p in decode_rows[kind]:
                f.write("%d %s %s\n" % (n, a if a else "NaN", p if p else "NaN"))

    # BENCHMARKS.md
    now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    cpus = context.get("num_cpus", "?")
    lines = [
        "# Benchmarks",
        "",
        "Latest figures of `./run bench` (%s, %s, %s CPUs, load %s). Each figure is a ratio of two"
        " timings taken in the same run (medians of repeated runs), so it holds on a noisy machine."
        % (now, platform.machine(), cpus, ", ".join("%.2f" % x for x in context.get("load_avg", []))),
        "",
        "| figure | value | goal | result | timings |",
        "|---|---:|---:|---|---|",
    ]
    for name, value, goal, met, detail in figures:
        lines.append("| %s | %s | %s | %s | %s |" % (
            name, "%.2f" % value if value is not None else "n/a", goal.replace("<=", "≤").replace(">=", "≥"),
            "met" if met else "**missed**", detail))
    lines += ["", "## List decoding", "", "![decode time against entries](BENCHMARKS_decode.svg)", "",
              "| entries | class | library (ms) | plain parses (ms) | ratio | reply (MiB) | decode peak (MiB) |",
              "|---:|---|---:|---:|---:|---:|---:|"]
    peaks = {(m["kind"], int(m["entries"])): m for m in mem}
    for kind in kinds:
        for n, a, p in decode_rows[kind]:
            m = peaks.get((kind, n))
            lines.append("| %d | %s | %s | %s | %s | %s | %s |" % (
                n, kind, "%.1f" % a if a else "n/a", "%.1f" % p if p else "n/a",
                "%.2f" % (a / p) if a and p else "n/a",
                "%.1f" % (int(m["reply_bytes"]) / 2**20) if m else "n/a",
                "%.1f" % ((int(m["peak_after_kib"]) - int(m["peak_before_kib"])) / 1024) if m else "n/a"))
    lines += [
        "",
        "The library decodes from the reply body as the HTTP exchange returns it, as a call does: the bytes"
        " parsed as they are (well-formed UTF-8), the envelope checked for a fault, the list member's CDATA"
        " document parsed and its entries decoded into new objects, the result read, the reply's text made"
        " for the logging hook. The plain parses are one Xerces-C DOM parse of the"
        " envelope and one of the CDATA document. The decode peak is the growth of the process's peak"
        " resident size while one reply is decoded in a fresh process that holds the reply text.",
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
                  "F, H with a database file (`synchronous=FULL`): **%.1f us** on %s (reported, not judged)."
                  % (float(broker["F_us"]), broker.get("disk", "unknown disk")), ""]
    missed = {name.split(":")[0] for name, value, goal, met, detail in figures if not met}
    notes = {
        "Writer": "Writer and large requests: building the request document costs more than writing it, and the"
                  " list form puts a floor under the ratio. The list travels as a CDATA text made from its own"
                  " document, so `Encode` writes the list twice (into the CDATA text and again inside the envelope,"
                  " which is all the writer alone writes) and converts it twice more, besides creating the nodes"
                  " in the XML library and copying the CDATA text into its node. The measurements behind this"
                  " and the figures before each change are in CHANGELOG.md.",
        "Round trip": "Round trip: per `Heartbeat` the library builds and writes the envelope, runs the HTTP"
                      " exchange with its connect and read limits (a non-blocking connect, a poll and a poll before"
                      " each read, which the raw client does without) and parses the reply, whose code and data"
                      " are out of the caches after the network work. The split measured per phase, and the"
                      " figures before each change, are in CHANGELOG.md.",
        "Broker": ("Broker: H - B = %.0f us, of which the broker's own handling of the request (its log `ms`) is"
                   " %.0f us and the library's own part of a round trip (see Round trip above) the other %.0f us;"
                   " H <= 2 B needs H - B <= B = %.0f us."
                   % (float(broker["H_us"]) - float(broker["B_us"]), float(broker["H_broker_us"]),
                      float(broker["H_us"]) - float(broker["B_us"]) - float(broker["H_broker_us"]),
                      float(broker["B_us"])))
                  if broker else "",
    }
    notes["Large requests"] = None  # explained under Writer
    if "Large requests" in missed:
        missed.add("Writer")
    shown = [text for key, text in notes.items() if key in missed and text]
    if shown:
        lines += ["## Reading the missed goals", ""] + ["- " + text for text in shown] + [""]
    with open(md_path, "w") as f:
        f.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
